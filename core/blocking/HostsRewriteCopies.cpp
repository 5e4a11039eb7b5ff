#include "core/blocking/HostsRewriteCopies.h"

#include "core/blocking/HostsDocument.h"
#include "core/support/Text.h"

#include <algorithm>
#include <string>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

fs::path besideFile(const fs::path& file, std::string_view suffix) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    return folder / ("." + file.filename().string() + ".kestrelane-" + std::string(suffix));
}

// Whether `current` is what an in-place write of `incoming` over `recovery`
// leaves when it stops part-way: the new text's first bytes, then the old
// text's rest (the file not yet cut to the new length), or the new text's
// first bytes alone once they reach past the old text's end.
bool tornBetween(std::string_view current, std::string_view incoming, std::string_view recovery) {
    const auto [inCurrent, inIncoming] =
        std::mismatch(current.begin(), current.end(), incoming.begin(), incoming.end());
    const auto written = static_cast<std::size_t>(inCurrent - current.begin());
    if (written < recovery.size()) {
        return current.size() == recovery.size() &&
               current.substr(written) == recovery.substr(written);
    }
    return current.size() == written;
}

bool readsAsHostsFile(std::string_view text) {
    if (!isValidUtf8(text)) {
        return false;
    }
    try {
        (void)HostsDocument(std::string(text)).managedBlock();
    } catch (const HostsDocumentError&) {
        return false;
    }
    return true;
}

} // namespace

HostsRewriteCopies::HostsRewriteCopies(const fs::path& file)
    : incoming_(besideFile(file, "incoming")), recovery_(besideFile(file, "recovery")) {}

HostsRewriteCopies::Settlement
HostsRewriteCopies::settle(std::string_view current, std::string_view recovery,
                           std::optional<std::string_view> incoming) {
    if (current == recovery) {
        return Settlement::keepCurrent;
    }
    if (!incoming) {
        return Settlement::putBackRecovery;
    }
    if (current == *incoming) {
        return Settlement::keepCurrent;
    }
    if (tornBetween(current, *incoming, recovery)) {
        return Settlement::putBackRecovery;
    }
    return readsAsHostsFile(current) ? Settlement::keepCurrent : Settlement::putBackRecovery;
}

} // namespace kestrelane
