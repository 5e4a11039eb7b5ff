#include "core/store/RevisionHistory.h"

#include "core/support/Files.h"
#include "core/support/JsonReader.h"

#include <algorithm>
#include <system_error>

namespace kestrelane {

namespace {

// The "revision" of the document in `file` (0 when it has none, as a document
// reads), read without judging the rest; none when the file cannot be read
// or is not a JSON object.
std::optional<std::int64_t> revisionIn(const std::filesystem::path& file) {
    static constexpr json::Keys keys{json::optional("revision")};
    try {
        const PaddedBytes bytes = readFilePadded(file, json::padding);
        std::int64_t revision = 0;
        json::StreamReader().readPadded(bytes, [&](json::Cursor& root) {
            json::readObject(root, keys,
                             [&](std::size_t, json::Cursor& member) { revision = member.int64(); });
        });
        return revision;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::int64_t> highestRevisionSoFar(const LocalStore& store) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(store.url(), error);
    // A missing file loads as a fresh document at revision 0, which is not
    // its history.
    if (status.type() != std::filesystem::file_type::not_found) {
        try {
            return store.loadForUpdateShared()->revision;
        } catch (const Error&) {
            // Judged by what can still be read, below.
        }
    }
    std::optional<std::int64_t> highest = revisionIn(store.url());
    for (const std::filesystem::path& backup : store.stateBackups()) {
        if (const auto revision = revisionIn(backup)) {
            highest = std::max(highest.value_or(*revision), *revision);
        }
    }
    return highest;
}

} // namespace kestrelane
