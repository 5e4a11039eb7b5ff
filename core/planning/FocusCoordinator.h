#pragma once

#include "core/blocking/SessionEngine.h"
#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/planning/TaskSessionEngine.h"
#include "core/store/TaskStore.h"
#include "core/support/Instant.h"
#include "core/support/Observers.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrelane {

struct FocusTask;

// What a focus change of the coordinator gives back: the snapshot that the
// change itself saved, and the latest one read after it. The two differ when
// another writer changed the tasks meanwhile (or, after a start with
// blocking, by the stored session): `own.revision` is the revision the change
// produced, which an agent's next expected revision must carry so that those
// other changes make it a conflict; `latest` is what a program that shows the
// tasks shows.
struct FocusChange {
    TaskStoreSnapshot own;
    TaskStoreSnapshot latest;
};

// Ties the task focus timer to website blocking: starting a task that names a
// group starts a blocking session over it (and undoes the task start when the
// session cannot start); pausing, skipping or completing the active task ends
// a flexible or expired session. Task changes go through the task focus
// engine, blocking changes through the session engine; errors of both pass
// through.
//
// Synchronous, on the thread that made it and both engines.
class FocusCoordinator {
public:
    // Neither engine may be null; the composing program owns them.
    FocusCoordinator(std::shared_ptr<TaskSessionEngine> tasks,
                     std::shared_ptr<SessionEngine> blocking);

    FocusCoordinator(const FocusCoordinator&) = delete;
    FocusCoordinator& operator=(const FocusCoordinator&) = delete;

    // The last coordination problem as a user-facing message.
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Tells `observer` after every operation that assigned `lastError` (also
    // to the value it held). Observers read the getter; they must not call the
    // coordinator's operations.
    [[nodiscard]] Subscription observe(std::function<void()> observer);

    // Starts the task and, with a group, a blocking session of `duration`
    // seconds in `mode`. When the session cannot start, the task start is
    // undone (back to the task as it was, pending or paused, against the
    // start's revision; a failure of the undo is ignored), `lastError` takes
    // the failure's message and the failure is thrown. A failing task start is
    // thrown and changes nothing here. Returns the start's own snapshot and,
    // with blocking, a fresh one as the latest (it holds the stored session).
    FocusChange start(const Uuid& taskID, const std::optional<DomainGroup>& blockingGroup,
                      double duration, SessionMode mode, Instant now, std::int64_t revision);

    // The group `task` names for blocking, as the session engine holds it;
    // none when it names none or one the engine does not hold.
    std::optional<DomainGroup> blockingGroupOf(const FocusTask& task) const;
    // Starts `task` as start() does, blocking its group (blockingGroupOf) for
    // as long as its estimate asks (focusSessionSeconds) in `mode`. A task
    // whose group is gone starts without blocking.
    FocusChange startTask(const FocusTask& task, SessionMode mode, Instant now,
                          std::int64_t revision);

    // Pause and skip are refused with SessionError::strictSessionLocked while a
    // strict session runs (before its end). Each of the three then changes the
    // active task and ends the running session if it is flexible or expired; a
    // failure of that ending is thrown although the task change stays saved.
    // They return the task change's own snapshot and, as the latest, a fresh
    // one when another writer moved the revision meanwhile (else the own one
    // again). `lastError` is left alone.
    FocusChange pause(Instant now, std::int64_t revision);
    FocusChange skip(Instant now, std::int64_t revision);
    // A strict session does not prevent completing; it keeps running.
    FocusChange complete(Instant now, std::int64_t revision);

    // Recovers both engines, then sets `lastError` to the session engine's
    // lastError, so that the same data reads alike before and after a
    // restart. Never throws.
    void recover(Instant now);

    // Between operations `lastError` follows the session engine, so that it
    // never outlives what it reports: once protection is in force again
    // without an error (a reapply or recovery that succeeded, a new session),
    // it is cleared; while it holds the engine's own error, it follows that
    // error (cleared with it, replaced by a newer one).

private:
    void followBlocking();
    void refuseWhileStrictSessionRuns(Instant now) const;
    FocusChange endFlexibleSessionAfter(TaskStoreSnapshot changed, Instant now);
    void publishLastError(std::optional<std::string> message);

    std::optional<std::string> lastError_;
    // `lastError_` is the session engine's lastError, taken at recovery.
    bool mirrorsBlocking_ = false;
    ChangeAnnouncer changes_;
    std::shared_ptr<TaskSessionEngine> tasks_;
    std::shared_ptr<SessionEngine> blocking_;
    Subscription followingBlocking_;
};

} // namespace kestrelane
