/*
 * Maps blocking statuses to fixed texts and back, writes a status as a JSON string, and builds
 * BlockingError values. Each named factory forwards to the private constructor, which formats the
 * user-facing message once through messageFor. The raw detail is kept beside it so detail() can
 * return it.
 */
#include "core/blocking/BlockingEngine.h"

#include "core/support/JsonWriter.h"

namespace kestrelane {

namespace {

// The message is the kind's fixed sentence with the detail appended. For example,
// readFailed("permission denied") gives "Could not read the hosts file: permission denied".
std::string messageFor(BlockingError::Kind kind, const std::string& detail) {
    switch (kind) {
    case BlockingError::Kind::readFailed:
        return "Could not read the hosts file: " + detail;
    case BlockingError::Kind::writeFailed:
        return "Could not update the hosts file: " + detail;
    case BlockingError::Kind::dnsRefreshFailed:
        return "Blocking was written, but DNS refresh failed: " + detail;
    case BlockingError::Kind::rollbackFailed:
        return "The update failed and rollback needs attention: " + detail;
    case BlockingError::Kind::authorizationCancelled:
        // The reason, when the prompt gave one, says why it could not be
        // answered (no agent to ask, not authorised).
        return detail.empty()
                   ? "Administrator approval was cancelled. No changes were made."
                   : "Administrator approval was cancelled. No changes were made. " + detail;
    case BlockingError::Kind::verificationFailed:
        // The detail is ignored here, and its factory always passes an empty one.
        return "The hosts file update could not be verified.";
    case BlockingError::Kind::authorizationUnavailable: {
        // Not the user's choice: say what would let the approval be asked.
        std::string message = "Administrator approval is not available on this system. No "
                              "changes were made. Start a polkit authentication agent, or run "
                              "Kestrelane as root, which starts the hosts helper directly (see "
                              "the README).";
        // With a reason, the fixed advice is followed by one space and then the reason. Without
        // one, the advice stands alone.
        return detail.empty() ? message : message + " " + detail;
    }
    }
    // Reached only for a kind outside the enumeration, which yields an empty message.
    return {};
}

} // namespace

std::string_view blockingStatusText(BlockingStatus status) {
    switch (status) {
    case BlockingStatus::inactive:
        return "inactive";
    case BlockingStatus::active:
        return "active";
    case BlockingStatus::mismatch:
        return "mismatch";
    case BlockingStatus::unreadable:
        return "unreadable";
    }
    // Reached only for a status outside the enumeration, which yields empty text.
    return {};
}

// Parsing compares the input against each status's own text, so parsing and printing cannot drift
// apart. The match is exact and case-sensitive: "Active" gives none.
std::optional<BlockingStatus> parseBlockingStatus(std::string_view text) {
    for (const auto status : {BlockingStatus::inactive, BlockingStatus::active,
                              BlockingStatus::mismatch, BlockingStatus::unreadable}) {
        if (blockingStatusText(status) == text) {
            return status;
        }
    }
    return std::nullopt;
}

void write(json::Writer& writer, BlockingStatus status) {
    writer.string(blockingStatusText(status));
}

// The base class is initialised before detail_, so messageFor reads detail before it is moved into
// the member.
BlockingError::BlockingError(Kind kind, std::string detail)
    : KindedError(kind, messageFor(kind, detail)), detail_(std::move(detail)) {}

BlockingError BlockingError::readFailed(std::string detail) {
    return BlockingError(Kind::readFailed, std::move(detail));
}
BlockingError BlockingError::writeFailed(std::string detail) {
    return BlockingError(Kind::writeFailed, std::move(detail));
}
BlockingError BlockingError::dnsRefreshFailed(std::string detail) {
    return BlockingError(Kind::dnsRefreshFailed, std::move(detail));
}
BlockingError BlockingError::rollbackFailed(std::string detail) {
    return BlockingError(Kind::rollbackFailed, std::move(detail));
}
BlockingError BlockingError::authorizationCancelled(std::string reason) {
    return BlockingError(Kind::authorizationCancelled, std::move(reason));
}
BlockingError BlockingError::verificationFailed() {
    // An empty detail is passed, so detail() returns empty for this kind.
    return BlockingError(Kind::verificationFailed, {});
}
BlockingError BlockingError::authorizationUnavailable(std::string reason) {
    return BlockingError(Kind::authorizationUnavailable, std::move(reason));
}

} // namespace kestrelane
