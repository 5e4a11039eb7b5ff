// The user's actions: task edits, focus, proposals, blocking, domains and
// backups. Each first sets the clock, then runs its engine work on the core
// thread and publishes what it gave on the GUI thread. None throws: a failure
// ends in `editorError`.

#include "AppModel.h"
#include "AppModelJobs.h"
#include "FutureChain.h"
#include "blocking/DomainRules.h"
#include "planning/FocusSessionLength.h"
#include "planning/PlannerEngine.h"
#include "planning/RecommendationEngine.h"
#include "planning/TaskEdits.h"
#include "support/CheckedMath.h"

namespace kestrelane {

// permissionDenied has its own text; schedulingFailed breaks out to the shared message, as does
// any other kind value.
std::string AppModel::reminderMessage(const ReminderWarning& warning) {
    switch (warning.kind()) {
    case ReminderWarning::Kind::permissionDenied:
        return "Notifications are disabled in System Settings.";
    case ReminderWarning::Kind::schedulingFailed:
        break;
    }
    return "The task was saved, but its reminder could not be scheduled.";
}

// ---- Task edits -------------------------------------------------------------

QFuture<void> AppModel::runTaskChange(const char* action, std::optional<Uuid> taskID,
                                      std::function<void(PersistedState&)> change,
                                      std::function<void()> afterSuccess) {
    // The revision, the clock reading and the name are copied here on the GUI thread, so the core
    // job passes transact the revision that the user's edit was based on, not whatever is
    // published when the job runs.
    const std::int64_t revision = taskSnapshot_.revision;
    const Instant now = now_;
    const std::string actionName = action;
    return onCore(
        [=](AppServices& s) {
            // capture turns a throw from the transaction into a failed Outcome, whose error ends
            // up as editorError through publishTaskChange.
            return capture([&] {
                return s.taskStore->transact(revision, MutationSource::user, actionName, taskID,
                                             now, change);
            });
        },
        [this, afterSuccess](Outcome<TaskStoreSnapshot> result) {
            // Read before the result is moved away; afterSuccess runs only after the new snapshot
            // is published.
            const bool changed = result.succeeded();
            publishTaskChange(std::move(result));
            if (changed && afterSuccess) {
                afterSuccess();
            }
        });
}

// On failure the published snapshot stays as it was and only the error is shown.
void AppModel::publishTaskChange(Outcome<TaskStoreSnapshot> result) {
    if (result.succeeded()) {
        setTaskSnapshot(std::move(*result.value));
    } else {
        setEditorError(std::move(result.error));
    }
}

// On failure the tasks are read again first and the error is set once that refresh has finished,
// so the alert appears over a fresh list; the returned future waits for both steps.
QFuture<void> AppModel::publishTaskChangeOrRefresh(Outcome<TaskStoreSnapshot> result) {
    if (result.succeeded()) {
        setTaskSnapshot(std::move(*result.value));
        return finishedFuture();
    }
    // The error is moved into the continuation because `result` does not outlive this call.
    return andThen(refreshTasks(), this, [this, error = std::move(result.error)] {
        setEditorError(error);
        return finishedFuture();
    });
}

QFuture<void> AppModel::addTask() {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    std::optional<FocusTask> task;
    try {
        // A title or day that newTask rejects becomes editorError without any core job, and the
        // quick title stays as typed.
        task = TaskEdits::newTask({.title = quickTitle_, .plannedDay = selectedDay_}, tasks(), now);
    } catch (const std::exception& error) {
        setEditorError(std::string(error.what()));
        return finishedFuture();
    }
    return runTaskChange(
        "task.create", task->id,
        [task = *task](PersistedState& state) { TaskEdits::add(state, task); },
        [this] {
            // Runs only after a successful create, so a failed create keeps the typed title for
            // another try.
            setQuickTitle({});
            setEditorError(std::nullopt);
        });
}

QFuture<void> AppModel::saveTask(const FocusTask& edited, TimeSpent timeSpent) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // Shared between the success callback and the continuation: the future of runTaskChange
    // finishes whether or not the save succeeded.
    auto saved = std::make_shared<bool>(false);
    auto changed = runTaskChange(
        "task.update", edited.id,
        [edited, timeSpent, now](PersistedState& state) {
            TaskEdits::save(state, edited, timeSpent, now);
        },
        [this, saved] {
            setSelectedTask(std::nullopt);
            *saved = true;
        });
    // Reminders are synced in a second core job, and only after a saved change. A failure there is
    // shown as a reminder warning, not as editorError, and the task stays saved.
    return andThen(changed, this, [this, saved, edited] {
        if (!*saved) {
            return finishedFuture();
        }
        return onCore([edited](AppServices& s) { return s.reminders.sync(edited); },
                      [this](std::optional<ReminderWarning> warning) {
                          if (warning) {
                              setReminderWarning(reminderMessage(*warning));
                          }
                      });
    });
}

QFuture<void> AppModel::moveTask(const FocusTask& task, const LocalDay& day,
                                 std::optional<std::int64_t> position) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    return runTaskChange(
        "task.move", task.id,
        [id = task.id, priority = task.priority, day, position, now](PersistedState& state) {
            // The task's priority travels with its id into the move.
            TaskEdits::move(state, id, priority, day, position, now);
        },
        nullptr);
}

QFuture<void> AppModel::unscheduleTask(const FocusTask& task) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // Set only by a successful unschedule, so a failed one leaves the task's reminders in place.
    auto saved = std::make_shared<bool>(false);
    auto changed = runTaskChange(
        "task.unschedule", task.id,
        [id = task.id, now](PersistedState& state) { TaskEdits::unschedule(state, id, now); },
        [saved] { *saved = true; });
    return andThen(changed, this, [this, saved, id = task.id] {
        if (!*saved) {
            return finishedFuture();
        }
        // Cancelling publishes nothing, so its GUI-thread step is empty.
        return onCore([id](AppServices& s) { s.reminders.cancel(id); }, [] {});
    });
}

QFuture<void> AppModel::reorderTask(const Uuid& taskID, const Uuid& targetID) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // The new order is worked out on the GUI thread from the published tasks and the selected day;
    // only the resulting positions go to the core job.
    const LocalDay day = selectedDay_;
    const TaskEdits::Positions positions =
        TaskEdits::positionsOf(PlannerEngine::reorder(tasks(), taskID, targetID, day));
    const std::int64_t revision = taskSnapshot_.revision;
    return onCore(
        [=](AppServices& s) {
            return capture([&] {
                return s.taskStore->transact(
                    revision, MutationSource::user, "task.reorder", taskID, now,
                    [&](PersistedState& state) { TaskEdits::reorder(state, day, positions, now); });
            });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            // Refreshed on failure because the positions came from the published list.
            return publishTaskChangeOrRefresh(std::move(result));
        });
}

QFuture<void> AppModel::completeTask(const FocusTask& task) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = taskSnapshot_.revision;
    // An active task is completed through the focus coordinator; any other status goes through a
    // plain task-store transaction.
    const bool running = task.status == TaskStatus::active;
    const Uuid id = task.id;
    return onCore(
        [=](AppServices& s) {
            auto result = capture([&] {
                if (running) {
                    return s.focusCoordinator->complete(now, revision);
                }
                return s.taskStore->transact(
                    revision, MutationSource::user, "task.complete", id, now,
                    [&](PersistedState& state) { TaskEdits::complete(state, id, now); });
            });
            // A failed completion keeps the task's reminders.
            if (result.succeeded()) {
                // Reminders of a completed task are cancelled in the same job:
                // nothing the user sees waits for it.
                s.reminders.cancel(id);
            }
            return result;
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

// ---- Focus ------------------------------------------------------------------

QFuture<void> AppModel::startTask(const FocusTask& task) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = taskSnapshot_.revision;
    const SessionMode mode = selectedMode_;
    const Uuid id = task.id;
    const std::optional<Uuid> groupID = task.blockingGroupID;
    // The session length comes from the task's estimate, in minutes.
    const double duration = focusSessionSeconds(task.estimatedMinutes);
    return onCore(
        [=](AppServices& s) {
            return capture([&] {
                std::optional<DomainGroup> group;
                // The group is looked up in the engine when the job runs; a task with no group id
                // starts with none.
                if (groupID) {
                    group = s.engine->group(*groupID);
                }
                return s.focusCoordinator->start(id, group, duration, mode, now, revision);
            });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            // The error is cleared only after a successful start, once the snapshot is published.
            const bool started = result.succeeded();
            QFuture<void> published = publishTaskChangeOrRefresh(std::move(result));
            if (started) {
                setEditorError(std::nullopt);
            }
            return published;
        });
}

QFuture<void> AppModel::resumeTask(const FocusTask& task) {
    // Resuming takes the same path as starting, with the task's own group and estimate.
    return startTask(task);
}

QFuture<void> AppModel::pauseActiveTask() {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = taskSnapshot_.revision;
    return onCore(
        [=](AppServices& s) {
            return capture([&] { return s.focusCoordinator->pause(now, revision); });
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

QFuture<void> AppModel::skipActiveTask() {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = taskSnapshot_.revision;
    return onCore(
        [=](AppServices& s) {
            return capture([&] { return s.focusCoordinator->skip(now, revision); });
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

// ---- Proposals --------------------------------------------------------------

QFuture<void> AppModel::generateRecommendations() {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // Proposals are computed on the GUI thread from the published weekly review, tasks and daily
    // capacity; only saving them runs on the core thread.
    const std::vector<PlanningProposal> proposals = RecommendationEngine::proposals(
        weeklyReview(), tasks(), taskSnapshot_.state->preferences.dailyCapacityMinutes, now);
    const std::int64_t revision = taskSnapshot_.revision;
    return onCore(
        [=](AppServices& s) {
            return capture([&] { return s.recommendations.save(proposals, revision, now); });
        },
        [this](Outcome<TaskStoreSnapshot> result) { publishTaskChange(std::move(result)); });
}

QFuture<void> AppModel::handleProposal(const PlanningProposal& proposal, bool approve) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const std::int64_t revision = taskSnapshot_.revision;
    const Uuid id = proposal.id;
    return onCore(
        [=](AppServices& s) {
            return capture([&] {
                // One path serves both buttons: `approve` picks between approving and dismissing
                // the proposal with this id.
                return approve ? s.recommendations.approve(id, revision, now)
                               : s.recommendations.dismiss(id, revision, now);
            });
        },
        [this](Outcome<TaskStoreSnapshot> result) {
            return publishTaskChangeOrRefresh(std::move(result));
        });
}

QFuture<void> AppModel::approveProposal(const PlanningProposal& proposal) {
    return handleProposal(proposal, true);
}

QFuture<void> AppModel::dismissProposal(const PlanningProposal& proposal) {
    return handleProposal(proposal, false);
}

QFuture<void> AppModel::handleAllProposals(bool approve) {
    // The list is taken once; each call reads the revision published by the
    // one before it, and a failure does not stop the rest.
    auto pending = std::make_shared<std::vector<PlanningProposal>>(pendingProposals());
    // The chain starts finished, and each step is added after the one before. With three pending
    // proposals it runs proposal 0, then 1, then 2; the shared list stays alive until the last
    // step has run.
    QFuture<void> chain = finishedFuture();
    for (std::size_t index = 0; index < pending->size(); ++index) {
        chain = andThen(chain, this, [this, pending, index, approve] {
            return handleProposal((*pending)[index], approve);
        });
    }
    return chain;
}

QFuture<void> AppModel::approveAllProposals() {
    return handleAllProposals(true);
}

QFuture<void> AppModel::dismissAllProposals() {
    return handleAllProposals(false);
}

void AppModel::changeReviewWeek(std::int64_t weeks) {
    std::optional<Instant> moved;
    // checkedMultiply gives nothing on overflow, and the review date then stays where it was; for
    // example, weeks = -2 moves it by -14 days.
    if (const auto days = checkedMultiply(weeks, std::int64_t{7})) {
        moved = calendar_.addingDays(*days, reviewDate_);
    }
    setReviewDate(moved.value_or(reviewDate_));
}

// ---- Blocking sessions ------------------------------------------------------

QFuture<void> AppModel::start() {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // The group, the length and the mode are read on the GUI thread at the moment of the request.
    const DomainGroup group = selectedGroup();
    const double length = duration();
    const SessionMode mode = selectedMode_;
    // A standalone session is stamped when the engine starts it, not with the
    // time the request was made: it may wait behind other work.
    const Clock clock = clock_;
    return onCore(
        [=](AppServices& s) {
            return capture([&] { s.engine->start(group, length, mode, clock()); });
        },
        [this](Outcome<void> result) {
            // Success publishes nothing here: the new session state reaches the model through the
            // engine's observer that compose() registers, via receiveBlockingSessions.
            if (!result.succeeded()) {
                setEditorError(std::move(result.error));
            }
        });
}

QFuture<void> AppModel::endFlexible() {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const Clock clock = clock_;
    // The clock is read on the core thread when the engine ends the session, as in start().
    return onCore([=](AppServices& s) { return capture([&] { s.engine->endFlexible(clock()); }); },
                  [this](Outcome<void> result) {
                      if (!result.succeeded()) {
                          setEditorError(std::move(result.error));
                      }
                  });
}

// ---- Domains ----------------------------------------------------------------

namespace {

// What a change of the selected group came to.
enum class GroupEdit { saved, skipped };

// A linear search by id; it returns null when the engine no longer has the group, for example
// after a restore.
DomainGroup* findGroup(std::vector<DomainGroup>& groups, const Uuid& id) {
    for (DomainGroup& group : groups) {
        if (group.id == id) {
            return &group;
        }
    }
    return nullptr;
}

} // namespace

QFuture<void> AppModel::replaceGroups(std::function<bool(std::vector<DomainGroup>&)> change,
                                      std::function<void()> afterSuccess) {
    return onCore(
        [change](AppServices& s) {
            return capture([&] {
                // The engine's current groups are copied on the core thread, so the edit applies
                // to what the engine holds, not to what was published; the whole list is written
                // back.
                std::vector<DomainGroup> groups = s.engine->groups();
                if (!change(groups)) {
                    return GroupEdit::skipped;
                }
                s.engine->replaceGroups(std::move(groups));
                return GroupEdit::saved;
            });
        },
        [this, afterSuccess](Outcome<GroupEdit> result) {
            // A skipped edit shows no error and runs no follow-up.
            if (!result.succeeded()) {
                setEditorError(std::move(result.error));
            } else if (*result.value == GroupEdit::saved && afterSuccess) {
                afterSuccess();
            }
        });
}

QFuture<void> AppModel::addDomain() {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    std::string domain;
    try {
        // A domain that normalize rejects becomes editorError, and no core job is queued.
        domain = DomainRules::normalize(domainInput_);
    } catch (const std::exception& error) {
        setEditorError(std::string(error.what()));
        return finishedFuture();
    }
    // The id of the selected group is captured now; if that group is gone when the job runs, the
    // edit is skipped silently.
    const Uuid groupID = selectedGroup().id;
    return replaceGroups(
        [groupID, domain](std::vector<DomainGroup>& groups) {
            DomainGroup* group = findGroup(groups, groupID);
            if (!group) {
                return false;
            }
            // Compared after normalizing, so two spellings that normalize to the same domain count
            // as duplicates. The throw becomes editorError, and the typed input stays.
            for (const DomainRule& rule : group->rules) {
                if (rule.domain == domain) {
                    throw Error("That domain is already in this group.");
                }
            }
            // Each new rule gets a fresh random id, which setEnabled and remove look for later.
            group->rules.push_back(DomainRule{.id = Uuid::random(), .domain = domain});
            return true;
        },
        [this] {
            setDomainInput({});
            setEditorError(std::nullopt);
        });
}

QFuture<void> AppModel::setEnabled(const DomainRule& rule, bool enabled) {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const Uuid groupID = selectedGroup().id;
    return replaceGroups(
        [groupID, ruleID = rule.id, enabled](std::vector<DomainGroup>& groups) {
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
            // An unknown rule id leaves the groups unwritten.
            return false;
        },
        nullptr);
}

QFuture<void> AppModel::remove(const DomainRule& rule) {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    const Uuid groupID = selectedGroup().id;
    return replaceGroups(
        [groupID, ruleID = rule.id](std::vector<DomainGroup>& groups) {
            DomainGroup* group = findGroup(groups, groupID);
            if (!group) {
                return false;
            }
            // Removes every rule that has this id.
            std::erase_if(group->rules,
                          [&](const DomainRule& stored) { return stored.id == ruleID; });
            // Written back even when nothing was removed.
            return true;
        },
        nullptr);
}

// ---- Backups ----------------------------------------------------------------

QFuture<void> AppModel::exportBackup(const std::filesystem::path& destination) {
    advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // The export runs on the core thread; the status shows only the file name, not the whole path.
    return onCore(
        [destination](AppServices& s) {
            return capture([&] { s.backups.exportBackup(destination); });
        },
        [this, name = destination.filename().string()](Outcome<void> result) {
            if (result.succeeded()) {
                setBackupStatus("Exported \u00b7 " + name);
            } else {
                setEditorError(std::move(result.error));
            }
        });
}

QFuture<void> AppModel::restoreBackup(const std::filesystem::path& source) {
    const Instant now = advanceClock();
    if (refuseWithoutStorage()) {
        return finishedFuture();
    }
    // Carries what the GUI needs back from the single core job.
    struct Restored {
        std::optional<Uuid> firstGroupID;
        TaskStoreSnapshot snapshot;
    };
    return onCore(
        [source, now](AppServices& s) {
            return capture([&] {
                // Order matters: restore the file, write the running session back into it, let the
                // engine recover from it, and only then read the group and the snapshot.
                s.backups.restoreBackup(source);
                // A running session belongs to this computer, not to the file's
                // past: it goes on in the restored file, so its block is still
                // removed at its end and a strict one stays locked.
                if (const auto running = s.engine->activeSession()) {
                    // Written into the restored store before recover() reads it, so the engine
                    // recovers its own running session.
                    s.taskStore->store().updateAtomically(
                        [&](PersistedState& state) { state.activeSession = *running; });
                }
                // The session engine takes the restored groups and session as it
                // does on recovery; otherwise the next domain edit would write
                // the groups from before the restore over the restored ones.
                s.engine->recover(now);
                // Read after recovery, so it names the first of the restored groups, or none if
                // there are none.
                auto groupID = firstGroupID(*s.engine);
                // The snapshot is read in the same job, after the restore and the session write.
                return Restored{groupID, s.taskStore->snapshot()};
            });
        },
        [this, name = source.filename().string()](Outcome<Restored> result) {
            // On failure the selected group, the tasks and the backup status stay as they were.
            if (!result.succeeded()) {
                setEditorError(std::move(result.error));
                return;
            }
            // The selection moves to the first restored group before the tasks and the status are
            // published.
            setSelectedGroupID(result.value->firstGroupID);
            setTaskSnapshot(std::move(result.value->snapshot));
            setBackupStatus("Restored \u00b7 " + name);
        });
}

} // namespace kestrelane
