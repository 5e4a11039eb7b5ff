/*
 * Maps diagnostic health and action values to fixed texts and back, reads and writes
 * DiagnosticsSnapshot as a JSON object, and builds a snapshot from a single blocking-backend
 * query. snapshot() copies the status, the host count and the backup directory. It then derives a
 * health and an optional suggested action from the status and whether any hosts were expected.
 * fromJSON reads the same keys and texts that write emits.
 */
#include "core/blocking/Diagnostics.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

std::string_view diagnosticHealthText(DiagnosticHealth health) {
    switch (health) {
    case DiagnosticHealth::healthy:
        return "healthy";
    case DiagnosticHealth::inactive:
        return "inactive";
    case DiagnosticHealth::attentionRequired:
        return "attentionRequired";
    }
    return {};
}

// The match is exact and case-sensitive against each value's text, so "Healthy" gives none.
std::optional<DiagnosticHealth> parseDiagnosticHealth(std::string_view text) {
    for (const auto health : {DiagnosticHealth::healthy, DiagnosticHealth::inactive,
                              DiagnosticHealth::attentionRequired}) {
        if (diagnosticHealthText(health) == text) {
            return health;
        }
    }
    return std::nullopt;
}

std::string_view diagnosticActionText(DiagnosticAction action) {
    switch (action) {
    case DiagnosticAction::reapply:
        return "reapply";
    case DiagnosticAction::reviewConfiguration:
        return "reviewConfiguration";
    }
    return {};
}

std::optional<DiagnosticAction> parseDiagnosticAction(std::string_view text) {
    for (const auto action : {DiagnosticAction::reapply, DiagnosticAction::reviewConfiguration}) {
        if (diagnosticActionText(action) == text) {
            return action;
        }
    }
    return std::nullopt;
}

// Each required key goes through json::Object::required; health and blockingStatus are turned from
// their texts by the parse functions above.
DiagnosticsSnapshot DiagnosticsSnapshot::fromJSON(const json::Value& value) {
    const json::Object object = value.object();
    DiagnosticsSnapshot snapshot;
    snapshot.health = object.required("health").enumeration(parseDiagnosticHealth);
    snapshot.blockingStatus = object.required("blockingStatus").enumeration(parseBlockingStatus);
    snapshot.expectedDomainCount = object.required("expectedDomainCount").int64();
    snapshot.backupDirectory = std::string(object.required("backupDirectory").string());
    // The action is set only when the key is present, so otherwise it stays none.
    if (const auto action = object.optional("suggestedAction")) {
        snapshot.suggestedAction = action->enumeration(parseDiagnosticAction);
    }
    return snapshot;
}

void write(json::Writer& writer, const DiagnosticsSnapshot& snapshot) {
    // The action becomes optional text so the field writer can leave the key out when there is no
    // action.
    const std::optional<std::string_view> action =
        snapshot.suggestedAction ? std::optional(diagnosticActionText(*snapshot.suggestedAction))
                                 : std::nullopt;
    json::writeObject(writer, json::field<"backupDirectory">(snapshot.backupDirectory),
                      json::field<"blockingStatus">(snapshot.blockingStatus),
                      json::field<"expectedDomainCount">(snapshot.expectedDomainCount),
                      json::field<"health">(diagnosticHealthText(snapshot.health)),
                      json::field<"suggestedAction">(action));
}

Diagnostics::Diagnostics(std::shared_ptr<BlockingEngine> blocker,
                         std::filesystem::path backupDirectory)
    : blocker_(std::move(blocker)), backupDirectory_(std::move(backupDirectory)) {}

// Mapping: active gives healthy with no action, and inactive with no expected hosts gives
// inactive. Inactive with hosts expected gives attentionRequired with reapply, as does mismatch.
// Unreadable gives attentionRequired with reviewConfiguration.
DiagnosticsSnapshot Diagnostics::snapshot(const std::vector<std::string>& expectedHosts) const {
    const BlockingStatus status = blocker_->status(expectedHosts);
    DiagnosticsSnapshot result;
    result.blockingStatus = status;
    result.expectedDomainCount = static_cast<std::int64_t>(expectedHosts.size());
    result.backupDirectory = backupDirectory_.string();
    switch (status) {
    case BlockingStatus::active:
        result.health = DiagnosticHealth::healthy;
        break;
    case BlockingStatus::inactive:
        // Example: an empty list with nothing blocked counts as inactive, but three expected hosts
        // with nothing blocked means protection is missing.
        if (expectedHosts.empty()) {
            result.health = DiagnosticHealth::inactive;
        } else {
            result.health = DiagnosticHealth::attentionRequired;
            result.suggestedAction = DiagnosticAction::reapply;
        }
        break;
    case BlockingStatus::mismatch:
        result.health = DiagnosticHealth::attentionRequired;
        result.suggestedAction = DiagnosticAction::reapply;
        break;
    // Reapplying is not suggested here, because the file could not be read or its markers are
    // malformed.
    case BlockingStatus::unreadable:
        result.health = DiagnosticHealth::attentionRequired;
        result.suggestedAction = DiagnosticAction::reviewConfiguration;
        break;
    }
    return result;
}

} // namespace kestrelane
