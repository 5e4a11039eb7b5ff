// The state file, and a file chosen to restore, which is read the same way.
// Whatever the bytes, reading them gives a document or an Error. A document
// read was strict JSON (the full parse accepts it too), it saves and reads
// back as the same document, and the tool's reading without the audit log
// (which still checks it) accepts exactly the same files.

#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace kestrelane;

namespace {

std::optional<PersistedState> decoded(std::string_view text) {
    try {
        return LocalStore::decode(text, LocalStore::refuseNewerVersions);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<PersistedState> readWithoutAuditLog(std::string_view text) {
    try {
        PersistedState state;
        json::readText(text, [&](json::Cursor& root) {
            state = PersistedState::fromJSON(
                root, {.checkVersion = LocalStore::refuseNewerVersions, .keepAuditEvents = false});
        });
        state.validateTasks();
        return state;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<PersistedState> state = decoded(text);
    std::optional<PersistedState> withoutLog = readWithoutAuditLog(text);
    fuzz::require(state.has_value() == withoutLog.has_value(),
                  "reading without the audit log accepts what a whole read accepts");
    if (!state) {
        return 0;
    }
    withoutLog->auditEvents = state->auditEvents;
    fuzz::require(*withoutLog == *state, "reading without the audit log reads the rest alike");
    try {
        (void)json::Document::parse(text);
    } catch (const json::ReadError&) {
        fuzz::require(false, "the one pass accepts only what the full parse accepts");
    }

    std::string saved;
    json::Writer writer(saved, json::Writer::Style::pretty);
    write(writer, *state);
    writer.finish();
    const std::optional<PersistedState> reread = decoded(saved);
    fuzz::require(reread.has_value(), "a document read saves as a file that reads");
    fuzz::require(*reread == *state, "a document read saves and reads back as itself");
    return 0;
}
