// The state file, and a file chosen to restore, which is read the same way.
// Whatever the bytes, reading them gives a document or an Error. A document
// read was strict JSON (the full parse accepts it too), it saves and reads
// back as the same document, the tool's reading without the audit log (which
// passes it over unread) accepts every file the whole reading accepts, and a
// saved file read with its log kept as stored saves back byte for byte.

#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The text read with its audit log passed over unread (`skipped`), or kept as
// the bytes read (`keptAsStored`) from a padded copy the document holds.
std::optional<PersistedState> readWithAuditLog(std::string_view text,
                                               PersistedState::Reading::AuditEvents events) {
    try {
        auto copy = std::make_shared<std::string>(text);
        copy->append(json::padding, '\0');
        const std::string_view padded(copy->data(), text.size());
        PersistedState state;
        json::StreamReader().readPadded(padded, [&](json::Cursor& root) {
            state = PersistedState::fromJSON(root, {.checkVersion = LocalStore::refuseNewerVersions,
                                                    .auditEvents = events,
                                                    .keep = [copy](std::string_view elements) {
                                                        return StoredAuditEvents::inMemory(
                                                            copy, elements);
                                                    }});
        });
        state.validateTasks();
        return state;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string savedText(const PersistedState& state) {
    std::string saved;
    json::Writer writer(saved, json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<PersistedState> state = decoded(text);
    std::optional<PersistedState> withoutLog =
        readWithAuditLog(text, PersistedState::Reading::AuditEvents::skipped);
    if (!state) {
        // Passed over unread, events that the whole read refuses may pass.
        return 0;
    }
    fuzz::require(withoutLog.has_value(),
                  "reading without the audit log accepts what a whole read accepts");
    withoutLog->auditEvents = state->auditEvents;
    fuzz::require(*withoutLog == *state, "reading without the audit log reads the rest alike");
    try {
        (void)json::Document::parse(text);
    } catch (const json::ReadError&) {
        fuzz::require(false, "the one pass accepts only what the full parse accepts");
    }

    const std::string saved = savedText(*state);
    const std::optional<PersistedState> reread = decoded(saved);
    fuzz::require(reread.has_value(), "a document read saves as a file that reads");
    fuzz::require(*reread == *state, "a document read saves and reads back as itself");

    // A saved file read with its audit log kept as the bytes read, as the
    // programs read what a save wrote, saves back byte for byte.
    const std::optional<PersistedState> kept =
        readWithAuditLog(saved, PersistedState::Reading::AuditEvents::keptAsStored);
    fuzz::require(kept.has_value(), "a saved file reads with its audit log kept as stored");
    fuzz::require(savedText(*kept) == saved, "a log kept as stored is written back as it was");
    return 0;
}
