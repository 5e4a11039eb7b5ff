#pragma once

#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <QFuture>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class DerivedValues;
class ModelRuntime;
class PublishedState;
struct AppServices;
struct DomainGroup;
struct DomainRule;

// The user's blocking actions: a session from the blocking page, its early
// end, protection applied again, a block left without a session removed, and
// the domains of the selected group. Each runs through ModelRuntime::act (the
// clock set, refused without the data), then runs its engine work on the
// core thread; none throws: a failure ends in `editorError`.
class BlockingActions {
public:
    BlockingActions(ModelRuntime& runtime, const DerivedValues& derived);

    QFuture<void> startSession();
    QFuture<void> endFlexible();
    QFuture<void> retryProtection();
    // The status line's "Remove Block": takes out a block that no session
    // holds, through the helper (SessionEngine::removeLeftoverBlock).
    QFuture<void> removeLeftoverBlock();

    QFuture<void> addDomain();
    QFuture<void> setRuleEnabled(const DomainRule& rule, bool enabled);
    QFuture<void> removeRule(const DomainRule& rule);

    // Core thread: the protection problem of the session engine, which the
    // status line shows with "Reapply protection".
    static std::optional<std::string> protectionError(const AppServices& services);
    // Core thread: the first stored group, which the blocking page selects
    // after recovery and restore.
    static std::optional<Uuid> firstGroupID(const AppServices& services);

private:
    // The session engine's `change`, at the time it runs.
    QFuture<void> runSession(std::function<void(AppServices&, Instant)> change);
    QFuture<void> addDomainNow();
    QFuture<void> replaceGroups(std::function<bool(std::vector<DomainGroup>&)> change,
                                std::function<void()> afterSuccess);

    ModelRuntime& runtime_;
    PublishedState& state_;
    const DerivedValues& derived_;
};

} // namespace kestrelane
