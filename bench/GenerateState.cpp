// kestrelane-generate-state TASKS EVENTS SEED OUTPUT
//
// Writes a generated state document with TASKS tasks and EVENTS audit events to
// OUTPUT, the same bytes for the same arguments on every run.

#include "StateGenerator.h"
#include "support/Error.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int usage() {
    std::cerr << "usage: kestrelane-generate-state TASKS EVENTS SEED OUTPUT\n"
                 "  TASKS, EVENTS  how many tasks and audit events the document holds\n"
                 "  SEED           unsigned integer; the same seed gives the same document\n"
                 "  OUTPUT         path of the state document to write (replaced atomically)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return usage();
    }
    const auto tasks = parseNumber<std::size_t>(argv[1]);
    const auto events = parseNumber<std::size_t>(argv[2]);
    const auto seed = parseNumber<std::uint64_t>(argv[3]);
    if (!tasks || !events || !seed) {
        return usage();
    }
    try {
        const auto state = kestrelane::bench::StateGenerator(*seed).generate({*tasks, *events});
        kestrelane::bench::writeStateDocument(state, argv[4]);
    } catch (const kestrelane::Error& error) {
        std::cerr << "kestrelane-generate-state: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
