#pragma once

#include "app/AppEnvironment.h"
#include "core/blocking/BlockingEngine.h"

#include <memory>
#include <optional>

namespace kestrelane {

// Wraps the privileged runner to remember when the user last dismissed the
// administrator prompt, so the heartbeat can leave a dismissed prompt alone
// for a while instead of asking again every second. Approval that could not
// be asked for at all (no polkit agent) is no dismissal: nobody was asked, and
// its own message stays in the status line while the session engine spaces
// out its tries. Core thread only.
class PromptBackoffRunner final : public PrivilegedCommandRunning {
public:
    PromptBackoffRunner(std::shared_ptr<PrivilegedCommandRunning> inner, Clock clock,
                        double backoffSeconds);

    void replace(const std::filesystem::path& source,
                 const std::filesystem::path& destination) override;
    void refreshDNS() override;
    void checkReady() override;
    bool asksForApproval() const override { return inner_->asksForApproval(); }

    // Whether the prompt was dismissed less than the back-off time before `now`.
    bool recentlyDismissed(Instant now) const;
    // When the back-off after the last dismissal ends; none without one.
    std::optional<Instant> quietUntil() const;

private:
    void record(const BlockingError& error);

    std::shared_ptr<PrivilegedCommandRunning> inner_;
    Clock clock_;
    double backoffSeconds_;
    std::optional<Instant> lastDismissal_;
};

} // namespace kestrelane
