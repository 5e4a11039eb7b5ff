/*
 * Forwards every privileged command to the wrapped runner and records when a replace failed
 * because authorization was cancelled. A successful replace clears that record, while other
 * blocking errors leave it unchanged. refreshDNS and checkReady never touch it.
 */
#include "app/PromptBackoffRunner.h"

namespace kestrelane {

PromptBackoffRunner::PromptBackoffRunner(std::shared_ptr<PrivilegedCommandRunning> inner,
                                         Clock clock, double backoffSeconds)
    : inner_(std::move(inner)), clock_(std::move(clock)), backoffSeconds_(backoffSeconds) {}

void PromptBackoffRunner::replace(const std::filesystem::path& source,
                                  const std::filesystem::path& destination) {
    try {
        inner_->replace(source, destination);
        lastDismissal_.reset();
    } catch (const BlockingError& error) {
        record(error);
        // Rethrown unchanged, so the caller still sees the failure; recording only starts the
        // back-off.
        throw;
    }
}

void PromptBackoffRunner::refreshDNS() {
    inner_->refreshDNS();
}

void PromptBackoffRunner::checkReady() {
    inner_->checkReady();
}

void PromptBackoffRunner::record(const BlockingError& error) {
    if (error.kind() == BlockingError::Kind::authorizationCancelled) {
        // Timed by the injected clock at the failure, not by any `now` a caller later passes.
        lastDismissal_ = clock_();
    }
}

bool PromptBackoffRunner::recentlyDismissed(Instant now) const {
    if (!lastDismissal_) {
        return false;
    }
    const double elapsed = now.secondsSince(*lastDismissal_);
    // A clock set back since then (elapsed < 0) asks again rather than wait.
    return elapsed >= 0 && elapsed < backoffSeconds_;
}

std::optional<Instant> PromptBackoffRunner::quietUntil() const {
    if (!lastDismissal_) {
        return std::nullopt;
    }
    // The same instant at which recentlyDismissed turns false, unless the clock was set back.
    return lastDismissal_->advanced(backoffSeconds_);
}

} // namespace kestrelane
