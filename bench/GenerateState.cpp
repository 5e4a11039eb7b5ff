// kestrelane-generate-state TASKS EVENTS SEED OUTPUT [--centre-on UNIX-SECONDS]
//
// Writes a generated state document with TASKS tasks and EVENTS audit events to
// OUTPUT, the same bytes for the same arguments on every run (and, with
// --centre-on, the same time zone).

#include "bench/StateGenerator.h"
#include "core/support/Calendar.h"
#include "core/support/Environment.h"
#include "core/support/Error.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Parses the whole of text as one number with std::from_chars, and gives nullopt if parsing fails,
// the value overflows Number, or any character is left over. For example, "12x" stops at 'x' and
// is rejected, and so is an empty string.
template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Exit status 2 marks a usage error, which keeps it apart from status 1 for a failed generation.
int usage() {
    std::cerr << "usage: kestrelane-generate-state TASKS EVENTS SEED OUTPUT [--centre-on SECONDS]\n"
                 "  TASKS, EVENTS  how many tasks and audit events the document holds\n"
                 "  SEED           unsigned integer; the same seed gives the same document\n"
                 "  OUTPUT         path of the state document to write (replaced atomically)\n"
                 "  --centre-on    a moment in Unix seconds: 270 tasks are planned on its day\n"
                 "                 and 2,500 completed in its week (Monday first, in the\n"
                 "                 time zone of TZ or /etc/localtime)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Five arguments are the program name and the four positional ones; seven add the flag and its
    // value. Any other count is refused.
    if (argc != 5 && argc != 7) {
        return usage();
    }
    std::optional<std::int64_t> centre;
    if (argc == 7) {
        // The value is parsed before the flag name is checked, and both must be right. A negative
        // number of seconds is accepted.
        centre = parseNumber<std::int64_t>(argv[6]);
        if (std::string_view(argv[5]) != "--centre-on" || !centre) {
            return usage();
        }
    }
    // Each count must fit std::size_t and the seed must fit 64 unsigned bits. All three are
    // checked before anything is generated.
    const auto tasks = parseNumber<std::size_t>(argv[1]);
    const auto events = parseNumber<std::size_t>(argv[2]);
    const auto seed = parseNumber<std::uint64_t>(argv[3]);
    if (!tasks || !events || !seed) {
        return usage();
    }
    try {
        // The state is first generated from the seed alone, then optionally recentred in place,
        // and only then written.
        auto state = kestrelane::bench::StateGenerator(*seed).generate({*tasks, *events});
        if (centre) {
            kestrelane::bench::centreOn(
                state, kestrelane::Instant::fromUnixSeconds(static_cast<double>(*centre)),
                kestrelane::Calendar::current([](std::string_view name) {
                    // The name is copied into a std::string because a string_view need not be
                    // null-terminated. An unset variable gives nullopt.
                    const char* value = std::getenv(std::string(name).c_str());
                    return value ? std::optional<std::string>(value) : std::nullopt;
                }));
        }
        kestrelane::bench::writeStateDocument(state, argv[4]);
    } catch (const kestrelane::Error& error) {
        // A kestrelane::Error from generating, centring or writing turns into a message and exit
        // status 1.
        std::cerr << "kestrelane-generate-state: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
