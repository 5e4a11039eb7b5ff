#pragma once

#include "core/blocking/BlockingEngine.h"
#include "core/blocking/ProtectionStatus.h"
#include "core/blocking/ProtectionWork.h"
#include "core/blocking/SessionError.h"
#include "core/model/BlockSession.h"
#include "core/model/DomainGroup.h"
#include "core/store/LocalStore.h"
#include "core/support/Instant.h"
#include "core/support/Observers.h"
#include "core/support/RetryBackoff.h"
#include "core/support/Uuid.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

// Runs at most one website-blocking session over one domain group: stores it in
// the state document (locked updates that leave the revision alone), writes and
// removes its hosts through the blocking backend, ends it at its end time or
// early where its mode allows, turns failures met while expiring, recovering
// or re-applying into one visible attention state, and notices a block that
// no session holds (checkLeftoverBlock).
//
// Synchronous: the thread that made the engine calls every operation, and
// backend calls block that thread (the administrator prompt included). The
// published values are plain copyable values.
class SessionEngine {
public:
    // The shortest session that may be started, in seconds.
    static constexpr double minimumDuration = 60;
    // After a finish that failed at the end of a session, tick tries again
    // this many seconds later (one heartbeat), then twice as late after each
    // further failure, up to the longest wait. A success or any operation the
    // user asks for starts again from the first wait.
    static constexpr double firstFinishRetry = 1;
    static constexpr double longestFinishRetry = 300;
    // The attention message when the session's block is no longer in force.
    static constexpr const char* blockMissingMessage =
        "The hosts file no longer holds this session's website block.";
    // How long, from its start, a session taken up from the other program may
    // go without its block before protection needs attention: that program
    // may be showing an administrator prompt, and a minute lets it be
    // answered, while a user who sees the countdown learns within that minute
    // that it blocks nothing (the program may have been killed).
    static constexpr double otherProgramBlockWait = 60;
    // The attention message when that wait ended without the block.
    static constexpr const char* otherProgramBlockMissingMessage =
        "Another Kestrelane program started this session but did not write its website "
        "block to the hosts file.";

    // Reads nothing and touches no file. `blocker` must not be null.
    SessionEngine(LocalStore store, std::shared_ptr<BlockingEngine> blocker);

    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // Initially the seeded group alone; the stored groups after a recovery or a
    // load, the given ones after replaceGroups.
    const std::vector<DomainGroup>& groups() const { return groups_; }
    // The session this engine runs (not necessarily the stored one).
    const std::optional<BlockSession>& activeSession() const { return activeSession_; }
    ProtectionStatus protectionStatus() const { return protectionStatus_; }
    // The user-facing message of the last protection failure.
    const std::optional<std::string>& lastError() const { return lastError_; }
    // What the engine is doing about the session's block; protectionStatus()
    // is active only once the block was written and found in force.
    ProtectionWork protectionWork() const { return protectionWork_; }
    // While awaiting the other program's block: the time from which
    // checkProtection enters the attention state unless the block is there.
    const std::optional<Instant>& blockAwaitedUntil() const { return blockAwaitedUntil_; }

    // Tells `observer` of the published values: after every operation that
    // assigned any of them (also to the values they held), and before each
    // write of the block, which shows as protectionWork() applying (a new
    // session shows, not yet in force, while its administrator prompt is open).
    // The values agree with each other whenever observers are called. Observers
    // read the getters; they must not call the engine's operations.
    [[nodiscard]] Subscription observe(std::function<void()> observer);
    // Tells `observer` of a change of session: after a successful start or
    // recovery (activeSession() is the session) and after a session was
    // finished (activeSession() is none); after observe()'s observers.
    // Observers must return at once and must not call back into the engine.
    [[nodiscard]] Subscription observeSessionChanges(std::function<void()> observer);

    // Starts a session of `duration` seconds (at least one minute; not a number
    // and infinity are refused) over `group`'s enabled rules. Throws
    // SessionError (invalidDuration, noEnabledDomains, alreadyActive while any
    // session is stored, whatever its end), DomainRuleError, the store's errors,
    // or the backend's error, after taking the stored session back out. Stores
    // the engine's groups with the session only once they were loaded or
    // replaced; before that the stored groups are kept.
    //
    // A session that the other program ended (or ended and replaced) while
    // its block was being written is not taken up again: the hosts file is
    // brought in line with the stored session (no block, or the other
    // session's), no session is published, and start returns. When that
    // fails, the block stands and SessionError::blockOutlivedSession is thrown.
    void start(const DomainGroup& group, double duration, SessionMode mode, Instant now);

    // Finishes the session unless it is strict and still running
    // (strictSessionLocked). Without a session it does nothing. Errors of
    // finishing are thrown; the attention state is not entered.
    void endFlexible(Instant now);
    // Finishes a flexible or expired session and returns true; returns false
    // without a session or while a strict one runs.
    bool endIfFlexible(Instant now);

    // Finishes the session once `now` reaches its end; a failure becomes the
    // attention state, and a later tick tries again (see firstFinishRetry).
    // Never throws.
    void tick(Instant now);
    // When a tick next has work: the session's end, or, after a finish that
    // failed, the time of the next try; none without a session.
    std::optional<Instant> nextTickDue() const;

    // While protection is active, asks the blocking backend whether the
    // session's block is still exactly in force; only reads, so it never asks
    // for approval. When the block is gone or changed (edited by hand), enters
    // the attention state with blockMissingMessage, from which
    // retryProtection writes it again. While a session taken up from the
    // other program waits for its block (see followStoredSession), finds it
    // in force once that program has written it, and from
    // blockAwaitedUntil() on enters the attention state with
    // otherProgramBlockMissingMessage while it is not. In either attention
    // state (missesItsBlock()) it looks again, and protection is active once
    // the block is back (written late, or put back by hand). Never throws.
    void checkProtection(Instant now);
    // Whether protection needs attention only because the session's block is
    // not in the hosts file, so that checkProtection may find it back.
    bool missesItsBlock() const { return missesItsBlock_; }

    // Takes up what the other program did to the stored session since this
    // engine last stored or read it, without asking for approval: a session
    // it started is published (and, like any other, finished by the first
    // tick at or after its end); one it ended (or replaced) is dropped, its
    // block being that program's to remove (should it stay, see
    // checkLeftoverBlock); a change of end time or mode is followed, except
    // what would weaken a strict session (followedSession). A session taken
    // up is `active` when its block is in force, else `off`, awaiting the
    // other program's block for at most otherProgramBlockWait from the
    // session's start (checkProtection looks again). The session's `state`
    // is this engine's own. A file that cannot be read changes nothing.
    // Never throws.
    void followStoredSession(Instant now);

    // Seconds from `now` to the session's end; 0 without a session, after its
    // end, or when `now` is not a number.
    double remainingTime(Instant now) const;

    // A Kestrelane block in the hosts file while no session runs (another
    // program ended the session but its block came late, the session was
    // taken out of the state file by hand, the data folder moved away): its
    // websites stay blocked and nothing would ever end that.
    //
    // Whether the last look (checkLeftoverBlock) found such a block; false
    // while a session runs, whose block it is.
    bool holdsLeftoverBlock() const { return leftoverBlock_; }
    // Whether checkLeftoverBlock has work at `now` even if the hosts file did
    // not change: until the first look, once after a session went (its block
    // may have stayed), and at the end of a strict session whose block stayed
    // after it went (see leftoverBlockEnds).
    bool leftoverLookDue(Instant now) const;
    // While a block is left and the last session that went is a strict one
    // before its end: that end, from which on its block is an ended
    // session's.
    std::optional<Instant> leftoverBlockEnds() const;
    // Without a session, looks at the hosts file (a read, no approval). The
    // block of the last session this engine ran or followed, once that
    // session may end (canEndNow: flexible, or past its end), is removed as
    // an ended session's block is, tried once; any other block, and that of
    // a strict session before its end (whose stored copy someone took out),
    // is left for the user to remove (holdsLeftoverBlock). The block of a
    // start that failed is never removed unasked. Never throws.
    void checkLeftoverBlock(Instant now);
    // Removes the leftover block at the user's word, unless a session is
    // stored meanwhile (then taken up, as followStoredSession does, and its
    // block kept). Throws the store's errors (nothing is removed while the
    // state file cannot tell whether a session runs) and the backend's.
    void removeLeftoverBlock(Instant now);

    // Takes the stored groups and session, finishes an expired session, and
    // otherwise makes sure the session's block is exactly in force, applying it
    // when it is not. Failures become the attention state. Never throws.
    void recover(Instant now);

    // Applies the published session's block again (no status check first).
    // Failures become the attention state. Never throws.
    void retryProtection();

    // Takes the stored groups and session without touching the hosts file;
    // status attentionRequired while a session is stored (its block was not
    // examined). Throws the store's errors, changing nothing.
    void loadPersistedState();

    // Stores and publishes `groups` as given; refused with strictSessionLocked
    // while a strict session is stored, even after its end. Throws the store's
    // errors; the published groups change only after the save.
    void replaceGroups(std::vector<DomainGroup> groups);

    // The first published group with this identifier.
    std::optional<DomainGroup> group(const Uuid& id) const;

private:
    // How many times settleBlock() writes the hosts file before it gives up:
    // each write is followed by a look at the stored session, which another
    // program may change meanwhile, but not every time.
    static constexpr int settlingWrites = 3;

    // Removes the block, clears the stored session and publishes none, then
    // settleStrayBlock(). Throws what the removal, the clearing or the
    // settling throws.
    void finishSession();
    // Whether the stored session still carries `id` (true when the state file
    // cannot be read).
    bool stillStored(const Uuid& id) const;
    // With no session stored and a Kestrelane block in the hosts file: a
    // start of the other program wrote it for a session that this engine
    // ended meanwhile, so it is taken out (settleBlock). The block that
    // checkLeftoverBlock leaves for the user, found by the same rule
    // (hostsFileBlocks), is one that came while no session of this engine
    // was ending.
    void settleStrayBlock();
    // Whether the hosts file holds a Kestrelane block that blocks websites:
    // with no session running, a block no session holds. The one rule of
    // both settleStrayBlock and checkLeftoverBlock.
    bool hostsFileBlocks() const;
    // Makes the hosts file's block what the stored session asks for (its
    // hosts, or no block), looking again after every write, at most
    // settlingWrites times. A state file that cannot be read stops it.
    // Throws SessionError::blockOutlivedSession when a write fails or the
    // file does not settle.
    void settleBlock();
    void markAttention(const std::exception& error);
    void markAttention(std::string message);

    // Assignments of the published values; observers hear of them when the
    // operation announces its changes.
    void publishGroups(std::vector<DomainGroup> groups);
    void publishSession(std::optional<BlockSession> session);
    void publishStatus(ProtectionStatus status);
    void publishError(std::optional<std::string> message);
    void publishWork(ProtectionWork work, std::optional<Instant> awaitedUntil = std::nullopt);
    void publishLeftoverBlock(bool held);
    // Announces the changes, then the change of session.
    void announceSessionChange();

    // Locked updates under the rule that only a stored session carrying the
    // same identifier is replaced or cleared.
    void storeSession(const BlockSession& session) const;
    void clearStoredSession(const Uuid& id) const;

    void takeStoredGroupsAndSession(const PersistedState& state);

    std::vector<DomainGroup> groups_;
    std::optional<BlockSession> activeSession_;
    ProtectionStatus protectionStatus_ = ProtectionStatus::off;
    std::optional<std::string> lastError_;
    ProtectionWork protectionWork_ = ProtectionWork::none;
    std::optional<Instant> blockAwaitedUntil_;
    bool missesItsBlock_ = false;
    bool leftoverBlock_ = false;
    // The last session that went while not being started (see
    // checkLeftoverBlock), and whether the hosts file is to be looked at
    // since.
    std::optional<BlockSession> wentSession_;
    bool leftoverLookOwed_ = true;
    // Whether `lastError_` says that recover() could not read the state file.
    bool errorIsUnreadFile_ = false;
    ChangeAnnouncer changes_;
    ObserverList sessionObservers_;

    LocalStore store_;
    std::shared_ptr<BlockingEngine> blocker_;
    // Retries of a finish that failed inside tick.
    RetryBackoff finishRetries_{firstFinishRetry, longestFinishRetry};
    // Whether `groups_` came from the document or from replaceGroups. Until
    // then they are only the seeded default and must not be stored over the
    // user's groups.
    bool groupsAreTheUsers_ = false;
};

} // namespace kestrelane
