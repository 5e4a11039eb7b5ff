// The user's blocking actions: sessions, protection and domains.

#include "app/BlockingActions.h"

#include "app/DerivedValues.h"
#include "app/ModelRuntime.h"
#include "app/Outcome.h"
#include "core/blocking/DomainRules.h"
#include "core/blocking/SessionEngine.h"

namespace kestrelane {

// The published state and derived values are held by reference and read when each action starts,
// so the runtime and the derived values must outlive this object.
BlockingActions::BlockingActions(ModelRuntime& runtime, const DerivedValues& derived)
    : runtime_(runtime), state_(runtime.state()), derived_(derived) {}

// Returns the engine's last error as it stands; `retryProtection` publishes it after a retry.
std::optional<std::string> BlockingActions::protectionError(const AppServices& services) {
    // The focus coordinator's own message, that of a task start whose blocking
    // failed, is that start's error (the alert shows it): as a status it would
    // outlive the start, read differently after a restart and offer a reapply
    // with nothing to apply.
    return services.blockingSessions->lastError();
}

std::optional<Uuid> BlockingActions::firstGroupID(const AppServices& services) {
    const auto& groups = services.blockingSessions->groups();
    // Gives none when the engine holds no group, otherwise the id of the first group in the
    // engine's own order.
    return groups.empty() ? std::nullopt : std::optional<Uuid>(groups.front().id);
}

// ---- Blocking sessions ------------------------------------------------------

QFuture<void> BlockingActions::startSession() {
    // The selected group, length and mode are read when the action starts and captured by value,
    // so changing the pickers afterwards does not alter a session already queued.
    return runtime_.act(ActionNeeds::data, [this](ActionStart) {
        const DomainGroup group = derived_.selectedGroup();
        const double length = derived_.sessionSeconds();
        const SessionMode mode = state_.selectedMode();
        // A standalone session is stamped when the engine starts it, not with
        // the time the request was made: it may wait behind other work.
        return runSession([=](AppServices& s, Instant now) {
            // `now` is the clock's reading at the moment the core job runs; `runSession` supplies
            // it.
            s.blockingSessions->start(group, length, mode, now);
        });
    });
}

QFuture<void> BlockingActions::endFlexible() {
    // Takes the same path as a session start: the end is stamped when the core job runs, and a
    // thrown engine error becomes the editor error.
    return runtime_.act(ActionNeeds::data, [this](ActionStart) {
        return runSession(
            [](AppServices& s, Instant now) { s.blockingSessions->endFlexible(now); });
    });
}

QFuture<void> BlockingActions::retryProtection() {
    // This action asks for `ActionNeeds::dataFolder` rather than `data`, as `removeLeftoverBlock`
    // does.
    return runtime_.act(ActionNeeds::dataFolder, [this](ActionStart) {
        // The status line reads as the heartbeat will.
        return runtime_.onCore(
            [](AppServices& s) {
                s.blockingSessions->retryProtection();
                // Whatever the engine reports right after the retry replaces the published
                // protection error, so when it reports none the old message is cleared.
                return protectionError(s);
            },
            [this](std::optional<std::string> error) {
                state_.setProtectionError(std::move(error));
            });
    });
}

QFuture<void> BlockingActions::removeLeftoverBlock() {
    return runtime_.act(ActionNeeds::dataFolder, [this](ActionStart) {
        return runSession(
            [](AppServices& s, Instant now) { s.blockingSessions->removeLeftoverBlock(now); });
    });
}

// The clock is copied here and called inside the core job. `capture` turns a thrown engine error
// into a failed `Outcome`. Only a failure touches the editor error, so success leaves any earlier
// message in place.
QFuture<void> BlockingActions::runSession(std::function<void(AppServices&, Instant)> change) {
    const Clock clock = runtime_.clock();
    return runtime_.onCore([clock, change = std::move(change)](
                               AppServices& s) { return capture([&] { change(s, clock()); }); },
                           [this](Outcome<void> result) {
                               if (!result.succeeded()) {
                                   state_.setEditorError(std::move(result.error()));
                               }
                           });
}

// ---- Domains ----------------------------------------------------------------

namespace {

// What a change of the selected group came to.
enum class GroupEdit { saved, skipped };

// A linear search by id. Null means the group was removed before the job ran, which callers treat
// as nothing to save.
DomainGroup* findGroup(std::vector<DomainGroup>& groups, const Uuid& id) {
    for (DomainGroup& group : groups) {
        if (group.id == id) {
            return &group;
        }
    }
    return nullptr;
}

// Whether `rule` blocks `domain` (normalised) already: the name the editor
// lists for it, which for a domain an earlier version stored may differ from
// the stored text.
bool blocks(const DomainRule& rule, const std::string& domain) {
    // A stored domain that no longer normalizes counts as not matching, so it never stops a new
    // domain from being added.
    try {
        return DomainRules::normalize(rule.domain) == domain;
    } catch (const DomainRuleError&) {
        return false;
    }
}

} // namespace

// Works on a copy of the engine's groups on the core thread. `change` edits the copy and returns
// whether to write it back; false skips both the write and `afterSuccess`. A throw from `change`
// or from the write becomes the editor error, and the stored groups stay as they were.
QFuture<void> BlockingActions::replaceGroups(std::function<bool(std::vector<DomainGroup>&)> change,
                                             std::function<void()> afterSuccess) {
    return runtime_.onCore(
        [change](AppServices& s) {
            return capture([&] {
                std::vector<DomainGroup> groups = s.blockingSessions->groups();
                if (!change(groups)) {
                    return GroupEdit::skipped;
                }
                s.blockingSessions->replaceGroups(std::move(groups));
                return GroupEdit::saved;
            });
        },
        [this, afterSuccess](Outcome<GroupEdit> result) {
            if (!result.succeeded()) {
                state_.setEditorError(std::move(result.error()));
            } else if (result.value() == GroupEdit::saved && afterSuccess) {
                afterSuccess();
            }
        });
}

QFuture<void> BlockingActions::addDomain() {
    return runtime_.act(ActionNeeds::data, [this](ActionStart) { return addDomainNow(); });
}

QFuture<void> BlockingActions::addDomainNow() {
    std::string domain;
    // Normalization runs before any core work. Invalid input shows its message as the editor
    // error, returns a future already finished and touches no group.
    try {
        domain = DomainRules::normalize(state_.domainInput());
    } catch (const std::exception& error) {
        state_.setEditorError(std::string(error.what()));
        return finishedFuture();
    }
    // The group id is read now. If that group is removed before the core job runs, `findGroup`
    // fails and nothing is saved.
    const Uuid groupID = derived_.selectedGroup().id;
    return replaceGroups(
        [groupID, domain](std::vector<DomainGroup>& groups) {
            DomainGroup* group = findGroup(groups, groupID);
            if (!group) {
                return false;
            }
            for (const DomainRule& rule : group->rules) {
                if (blocks(rule, domain)) {
                    // Thrown inside the core job, so `capture` turns it into the editor error and
                    // the input field keeps its text.
                    throw GeneralError("That domain is already in this group.");
                }
            }
            // The new rule gets a fresh random id and the normalized text. `isEnabled` keeps
            // `DomainRule`'s default.
            group->rules.push_back(DomainRule{.id = Uuid::random(), .domain = domain});
            return true;
        },
        [this] {
            // The input and the error are cleared only after the groups were written.
            state_.setDomainInput({});
            state_.setEditorError(std::nullopt);
        });
}

QFuture<void> BlockingActions::setRuleEnabled(const DomainRule& rule, bool enabled) {
    // Only the rule's id is captured, so the rule passed in need not outlive the call. The group
    // is the one selected when the action starts.
    return runtime_.act(ActionNeeds::data, [this, ruleID = rule.id, enabled](ActionStart) {
        return replaceGroups(
            [groupID = derived_.selectedGroup().id, ruleID,
             enabled](std::vector<DomainGroup>& groups) {
                DomainGroup* group = findGroup(groups, groupID);
                if (!group) {
                    return false;
                }
                for (DomainRule& stored : group->rules) {
                    if (stored.id == ruleID) {
                        stored.isEnabled = enabled;
                        return true;
                    }
                }
                // No rule with that id: nothing is written back.
                return false;
            },
            nullptr);
    });
}

QFuture<void> BlockingActions::removeRule(const DomainRule& rule) {
    return runtime_.act(ActionNeeds::data, [this, ruleID = rule.id](ActionStart) {
        return replaceGroups(
            [groupID = derived_.selectedGroup().id, ruleID](std::vector<DomainGroup>& groups) {
                DomainGroup* group = findGroup(groups, groupID);
                if (!group) {
                    return false;
                }
                // Removes every rule carrying that id.
                std::erase_if(group->rules,
                              [&](const DomainRule& stored) { return stored.id == ruleID; });
                // Written back even when nothing was removed.
                return true;
            },
            nullptr);
    });
}

} // namespace kestrelane
