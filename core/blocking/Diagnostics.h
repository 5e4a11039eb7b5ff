#pragma once

#include "core/blocking/BlockingEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelane {

namespace json {
class Value;
class Writer;
} // namespace json

enum class DiagnosticHealth { healthy, inactive, attentionRequired };
enum class DiagnosticAction { reapply, reviewConfiguration };

std::string_view diagnosticHealthText(DiagnosticHealth health);
std::optional<DiagnosticHealth> parseDiagnosticHealth(std::string_view text);
std::string_view diagnosticActionText(DiagnosticAction action);
std::optional<DiagnosticAction> parseDiagnosticAction(std::string_view text);

// The health of website protection at one moment.
struct DiagnosticsSnapshot {
    DiagnosticHealth health = DiagnosticHealth::inactive;
    BlockingStatus blockingStatus = BlockingStatus::inactive;
    // Entries of the host list that was tested (repeats and "www." forms count).
    std::int64_t expectedDomainCount = 0;
    std::string backupDirectory;
    std::optional<DiagnosticAction> suggestedAction;

    bool operator==(const DiagnosticsSnapshot&) const = default;

    // Reads the JSON object form; `suggestedAction` may be missing or null,
    // the other keys are required. Throws json::ReadError.
    static DiagnosticsSnapshot fromJSON(const json::Value& value);
};

// The JSON object form: the field names as keys, the enumerations as their
// texts, `suggestedAction` left out when there is none.
void write(json::Writer& writer, const DiagnosticsSnapshot& snapshot);

// A read-only health check of website protection: asks the blocking backend
// how the hosts file compares with the hosts that should be blocked, and
// never writes anything or asks for approval.
class Diagnostics {
public:
    Diagnostics(std::shared_ptr<BlockingEngine> blocker, std::filesystem::path backupDirectory);

    // Makes exactly one call to the backend, status(expectedHosts).
    DiagnosticsSnapshot snapshot(const std::vector<std::string>& expectedHosts) const;

private:
    std::shared_ptr<BlockingEngine> blocker_;
    std::filesystem::path backupDirectory_;
};

} // namespace kestrelane
