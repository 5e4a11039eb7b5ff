#include "core/blocking/SessionEngine.h"

#include "core/blocking/DomainRules.h"
#include "core/blocking/SessionRules.h"
#include "core/store/SharedDocument.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrelane {

namespace {

// The domain texts of the group's enabled rules, in rule order. The group's own
// switch plays no part.
std::vector<std::string> enabledDomains(const DomainGroup& group) {
    std::vector<std::string> domains;
    for (const DomainRule& rule : group.rules) {
        if (rule.isEnabled) {
            domains.push_back(rule.domain);
        }
    }
    return domains;
}

// A session's hosts come from its own copy of the group, so later edits of the
// groups do not change a running block.
std::vector<std::string> hostsOf(const BlockSession& session) {
    return DomainRules::expandedHosts(enabledDomains(session.group));
}

} // namespace

SessionEngine::SessionEngine(LocalStore store, std::shared_ptr<BlockingEngine> blocker)
    : groups_{DomainGroup::socialDistractions()}, store_(std::move(store)),
      blocker_(std::move(blocker)) {}

Subscription SessionEngine::observe(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer));
}

Subscription SessionEngine::observeSessionChanges(std::function<void()> observer) {
    return sessionObservers_.subscribe(std::move(observer));
}

void SessionEngine::start(const DomainGroup& group, double duration, SessionMode mode,
                          Instant now) {
    // Written so that not-a-number fails too; infinity could not be stored.
    if (!(minimumDuration <= duration) || !std::isfinite(duration)) {
        throw SessionError::invalidDuration();
    }
    const std::vector<std::string> domains = enabledDomains(group);
    if (domains.empty()) {
        throw SessionError::noEnabledDomains();
    }
    const std::vector<std::string> hosts = DomainRules::expandedHosts(domains);

    finishRetries_.reset();
    BlockSession session{Uuid::random(),      group, mode, now, now.advanced(duration),
                         SessionState::active};
    if (!session.endsAt.isFinite()) {
        throw SessionError::invalidDuration();
    }

    const ChangeAnnouncer::Scope announcing(changes_);
    store_.updateAtomically([&](PersistedState& state) {
        // Only the stored session guards against a second one: it may have
        // been started by the other program, or have expired unfinished.
        if (state.activeSession) {
            throw SessionError::alreadyActive(state.activeSession);
        }
        if (groupsAreTheUsers_) {
            state.groups = groups_;
        }
        state.activeSession = session;
    });

    // Published before the block is written so the session shows while the
    // administrator prompt is open, as not yet in force.
    publishSession(session);
    publishStatus(ProtectionStatus::off);
    publishWork(ProtectionWork::applying);
    changes_.announce();
    try {
        blocker_->apply(hosts);
    } catch (...) {
        try {
            clearStoredSession(session.id);
        } catch (...) {
            // The stored session then refuses later starts until a recovery
            // publishes and finishes it; the caller needs the apply error.
        }
        publishSession(std::nullopt);
        publishStatus(ProtectionStatus::off);
        publishWork(ProtectionWork::none);
        throw;
    }
    // The other program may have ended this session (and started another)
    // while its block was being written, the prompt open: its ending found no
    // block to remove. This start then takes its block out again, so that no
    // block stands for a session that is gone.
    if (!stillStored(session.id)) {
        publishSession(std::nullopt);
        publishStatus(ProtectionStatus::off);
        publishWork(ProtectionWork::none);
        publishError(std::nullopt);
        settleBlock();
        return;
    }
    publishStatus(ProtectionStatus::active);
    publishWork(ProtectionWork::none);
    publishError(std::nullopt);
    announceSessionChange();
}

void SessionEngine::endFlexible(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    finishRetries_.reset();
    if (!activeSession_) {
        return;
    }
    if (!canEndNow(*activeSession_, now)) {
        throw SessionError::strictSessionLocked();
    }
    finishSession();
}

bool SessionEngine::endIfFlexible(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    finishRetries_.reset();
    if (!activeSession_) {
        return false;
    }
    if (!canEndNow(*activeSession_, now)) {
        return false;
    }
    finishSession();
    return true;
}

void SessionEngine::tick(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    // A finish that keeps failing (a hosts file the helper refuses) is not
    // tried, nor approval asked for, at every heartbeat.
    if (!activeSession_ || !hasExpired(*activeSession_, now) || !finishRetries_.isDue(now)) {
        return;
    }
    try {
        finishSession();
        finishRetries_.reset();
    } catch (const std::exception& error) {
        finishRetries_.failed(now);
        markAttention(error);
    }
}

std::optional<Instant> SessionEngine::nextTickDue() const {
    if (!activeSession_) {
        return std::nullopt;
    }
    return finishRetries_.nextTry().value_or(activeSession_->endsAt);
}

void SessionEngine::checkProtection(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    // Of the attention states only a missing block can end by itself: put
    // back by hand, or written late by the other program.
    const bool missing = protectionStatus_ == ProtectionStatus::attentionRequired;
    if (!activeSession_ || (missing && !missesItsBlock_)) {
        return;
    }
    const bool waiting = protectionWork_ == ProtectionWork::awaitingOtherProgram;
    // Written so that a clock that is not a number ends the wait too.
    const bool waitIsOver = waiting && !(now < blockAwaitedUntil_.value_or(now));
    bool inForce = false;
    try {
        inForce = blocker_->status(hostsOf(*activeSession_)) == BlockingStatus::active;
    } catch (const std::exception& error) {
        if (!missing && (!waiting || waitIsOver)) {
            markAttention(error);
        }
        return;
    }
    if (inForce) {
        if (waiting || missing) {
            publishStatus(ProtectionStatus::active);
            publishWork(ProtectionWork::none);
            publishError(std::nullopt);
        }
        return;
    }
    if (missing || (waiting && !waitIsOver)) {
        return;
    }
    markAttention(waiting ? otherProgramBlockMissingMessage : blockMissingMessage);
    missesItsBlock_ = true;
}

void SessionEngine::followStoredSession(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    SharedDocument stored;
    try {
        stored = store_.loadShared();
    } catch (const std::exception&) {
        return;
    }
    const std::optional<BlockSession>& theirs = stored->activeSession;
    if (activeSession_ && theirs && theirs->id == activeSession_->id) {
        BlockSession followed = followedSession(*activeSession_, *theirs);
        followed.state = activeSession_->state;
        if (followed != *activeSession_) {
            // A new end time brings a new first try of the finish.
            finishRetries_.reset();
            publishSession(std::move(followed));
        }
        return;
    }
    if (activeSession_) {
        // Ended, or replaced, by the other program, which removed its block.
        finishRetries_.reset();
        publishSession(std::nullopt);
        publishStatus(ProtectionStatus::off);
        publishWork(ProtectionWork::none);
        publishError(std::nullopt);
        announceSessionChange();
    }
    if (!theirs) {
        return;
    }
    finishRetries_.reset();
    BlockSession session = *theirs;
    session.state = SessionState::active;
    // Counted from the session's start, so that a session seen late is not
    // awaited for longer; from now should that start lie ahead (a clock set
    // back) or not be a time at all.
    const Instant since = session.startedAt.isFinite() ? std::min(session.startedAt, now) : now;
    publishSession(std::move(session));
    publishStatus(ProtectionStatus::off);
    publishWork(ProtectionWork::awaitingOtherProgram, since.advanced(otherProgramBlockWait));
    publishError(std::nullopt);
    checkProtection(now);
    announceSessionChange();
}

double SessionEngine::remainingTime(Instant now) const {
    return activeSession_ ? timeLeft(*activeSession_, now) : 0;
}

bool SessionEngine::leftoverLookDue(Instant now) const {
    if (activeSession_) {
        return false;
    }
    const std::optional<Instant> ends = leftoverBlockEnds();
    return leftoverLookOwed_ || (ends && hasExpired(*wentSession_, now));
}

std::optional<Instant> SessionEngine::leftoverBlockEnds() const {
    if (activeSession_ || !leftoverBlock_ || !wentSession_) {
        return std::nullopt;
    }
    return wentSession_->endsAt;
}

void SessionEngine::checkLeftoverBlock(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    if (activeSession_) {
        return;
    }
    leftoverLookOwed_ = false;
    // The session is remembered until another one runs: its block may come
    // after it went (the other program's write, still waiting for approval
    // when that program or a third ended the session).
    if (wentSession_ && blocker_->status(hostsOf(*wentSession_)) == BlockingStatus::active) {
        if (canEndNow(*wentSession_, now)) {
            // A session the other program stored since the last look would
            // own the block now: taken up instead.
            followStoredSession(now);
            if (activeSession_) {
                return;
            }
            wentSession_.reset();
            try {
                blocker_->remove();
            } catch (const std::exception&) {
                // Tried once, as asking again at every look would put the
                // prompt up again and again: from now on it is the user's.
            }
        } else {
            publishLeftoverBlock(true);
            return;
        }
    }
    publishLeftoverBlock(hostsFileBlocks());
}

bool SessionEngine::hostsFileBlocks() const {
    // Any listed host blocks websites; a block that lists none does not.
    return blocker_->status({}) == BlockingStatus::mismatch;
}

void SessionEngine::removeLeftoverBlock(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    if (!activeSession_ && store_.loadShared()->activeSession) {
        followStoredSession(now);
    }
    if (activeSession_) {
        return;
    }
    wentSession_.reset();
    blocker_->remove();
    checkLeftoverBlock(now);
}

void SessionEngine::finishSession() {
    if (!activeSession_) {
        return;
    }
    const Uuid id = activeSession_->id;
    // What the operation published so far shows during the prompt.
    changes_.announce();
    blocker_->remove();
    clearStoredSession(id);
    publishSession(std::nullopt);
    publishStatus(ProtectionStatus::off);
    publishWork(ProtectionWork::none);
    publishError(std::nullopt);
    announceSessionChange();
    settleStrayBlock();
}

bool SessionEngine::stillStored(const Uuid& id) const {
    try {
        const std::optional<BlockSession>& stored = store_.loadShared()->activeSession;
        return stored && stored->id == id;
    } catch (const std::exception&) {
        // Nothing says otherwise.
        return true;
    }
}

void SessionEngine::settleStrayBlock() {
    try {
        // A stored session is its own start's to block: that start writes
        // its block after storing it, and checks the stored session after.
        if (store_.loadShared()->activeSession) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    // The other program's start whose session was ended here may have
    // written its block after the removal, and looked before the session
    // was cleared. Only a block found there is taken out; a file that cannot
    // be read is left to whoever writes it next.
    if (hostsFileBlocks()) {
        settleBlock();
    }
}

void SessionEngine::settleBlock() {
    for (int writes = 0;; ++writes) {
        std::optional<BlockSession> stored;
        try {
            stored = store_.loadShared()->activeSession;
        } catch (const std::exception&) {
            return; // nothing to go by
        }
        const std::vector<std::string> wanted =
            stored ? hostsOf(*stored) : std::vector<std::string>{};
        const BlockingStatus agreeing =
            wanted.empty() ? BlockingStatus::inactive : BlockingStatus::active;
        if (blocker_->status(wanted) == agreeing) {
            return;
        }
        if (writes == settlingWrites) {
            throw SessionError::blockOutlivedSession({});
        }
        try {
            // Each write is checked again: the stored session may have
            // changed meanwhile (a session started, whose block the removal
            // took).
            if (wanted.empty()) {
                blocker_->remove();
            } else {
                blocker_->apply(wanted);
            }
        } catch (const std::exception& error) {
            throw SessionError::blockOutlivedSession(error.what());
        }
    }
}

void SessionEngine::markAttention(const std::exception& error) {
    markAttention(std::string(error.what()));
}

void SessionEngine::markAttention(std::string message) {
    missesItsBlock_ = false;
    std::optional<BlockSession> marked = activeSession_;
    if (marked) {
        marked->state = SessionState::attentionRequired;
        publishSession(marked);
    }
    publishStatus(ProtectionStatus::attentionRequired);
    publishWork(ProtectionWork::none);
    publishError(std::move(message));
    if (marked) {
        try {
            storeSession(*marked);
        } catch (...) {
            // The attention state is already visible; a store failure adds
            // nothing the user could act on.
        }
    }
}

void SessionEngine::recover(Instant now) {
    const ChangeAnnouncer::Scope announcing(changes_);
    finishRetries_.reset();
    SharedDocument stored;
    try {
        stored = store_.loadShared();
    } catch (const std::exception& error) {
        markAttention(error);
        errorIsUnreadFile_ = true;
        return;
    }
    // A file that could not be read before and reads now is no failure any
    // more (a protection failure, though, is kept until it is mended).
    if (errorIsUnreadFile_) {
        publishError(std::nullopt);
    }
    takeStoredGroupsAndSession(*stored);
    if (!activeSession_) {
        publishStatus(ProtectionStatus::off);
        publishWork(ProtectionWork::none);
        return;
    }
    if (hasExpired(*activeSession_, now)) {
        try {
            finishSession();
        } catch (const std::exception& error) {
            markAttention(error);
        }
        return;
    }
    // Not in force until the block was found or written.
    publishStatus(ProtectionStatus::off);
    publishWork(ProtectionWork::applying);
    changes_.announce();
    try {
        const std::vector<std::string> hosts = hostsOf(*activeSession_);
        if (blocker_->status(hosts) != BlockingStatus::active) {
            blocker_->apply(hosts);
        }
    } catch (const std::exception& error) {
        markAttention(error);
        return;
    }
    publishStatus(ProtectionStatus::active);
    publishWork(ProtectionWork::none);
    const BlockSession session = *activeSession_;
    try {
        storeSession(session);
    } catch (const std::exception& error) {
        markAttention(error);
        return;
    }
    announceSessionChange();
}

void SessionEngine::retryProtection() {
    const ChangeAnnouncer::Scope announcing(changes_);
    finishRetries_.reset();
    if (!activeSession_) {
        return;
    }
    publishWork(ProtectionWork::applying);
    changes_.announce();
    try {
        blocker_->apply(hostsOf(*activeSession_));
    } catch (const std::exception& error) {
        markAttention(error);
        return;
    }
    publishStatus(ProtectionStatus::active);
    publishWork(ProtectionWork::none);
    publishError(std::nullopt);
    try {
        storeSession(*activeSession_);
    } catch (const std::exception& error) {
        markAttention(error);
    }
}

void SessionEngine::loadPersistedState() {
    const ChangeAnnouncer::Scope announcing(changes_);
    const auto stored = store_.loadShared();
    takeStoredGroupsAndSession(*stored);
    // Stored but unexamined: nothing here looks at the hosts file.
    publishStatus(activeSession_ ? ProtectionStatus::attentionRequired : ProtectionStatus::off);
    publishWork(ProtectionWork::none);
}

void SessionEngine::replaceGroups(std::vector<DomainGroup> groups) {
    store_.updateAtomically([&](PersistedState& state) {
        // Only the stored session counts.
        if (state.activeSession && locksDomains(*state.activeSession)) {
            throw SessionError::strictSessionLocked();
        }
        state.groups = groups;
    });
    groupsAreTheUsers_ = true;
    publishGroups(std::move(groups));
    changes_.announce();
}

std::optional<DomainGroup> SessionEngine::group(const Uuid& id) const {
    return findGroup(groups_, id);
}

void SessionEngine::takeStoredGroupsAndSession(const PersistedState& state) {
    // An empty stored list shows the seeded group; the document keeps its
    // empty list until something is stored deliberately.
    publishGroups(state.groups.empty() ? std::vector<DomainGroup>{DomainGroup::socialDistractions()}
                                       : state.groups);
    groupsAreTheUsers_ = true;
    publishSession(state.activeSession);
}

void SessionEngine::storeSession(const BlockSession& session) const {
    store_.updateAtomically([&](PersistedState& state) {
        if (state.activeSession && state.activeSession->id == session.id) {
            state.activeSession = session;
        }
    });
}

void SessionEngine::clearStoredSession(const Uuid& id) const {
    store_.updateAtomically([&](PersistedState& state) {
        if (state.activeSession && state.activeSession->id == id) {
            state.activeSession.reset();
        }
    });
}

void SessionEngine::publishGroups(std::vector<DomainGroup> groups) {
    groups_ = std::move(groups);
    changes_.changed();
}

void SessionEngine::publishSession(std::optional<BlockSession> session) {
    if (session) {
        // The block is the running session's.
        wentSession_.reset();
        publishLeftoverBlock(false);
    } else if (activeSession_) {
        // Its block may have stayed; a start's own failure is not a session
        // that ran, so its block is not removed unasked.
        if (protectionWork_ != ProtectionWork::applying) {
            wentSession_ = activeSession_;
        }
        leftoverLookOwed_ = true;
    }
    activeSession_ = std::move(session);
    changes_.changed();
}

void SessionEngine::publishStatus(ProtectionStatus status) {
    if (status != ProtectionStatus::attentionRequired) {
        missesItsBlock_ = false;
    }
    protectionStatus_ = status;
    changes_.changed();
}

void SessionEngine::publishError(std::optional<std::string> message) {
    lastError_ = std::move(message);
    errorIsUnreadFile_ = false;
    changes_.changed();
}

void SessionEngine::publishWork(ProtectionWork work, std::optional<Instant> awaitedUntil) {
    protectionWork_ = work;
    blockAwaitedUntil_ = awaitedUntil;
    changes_.changed();
}

void SessionEngine::publishLeftoverBlock(bool held) {
    leftoverBlock_ = held;
    changes_.changed();
}

void SessionEngine::announceSessionChange() {
    changes_.announce();
    sessionObservers_.notify();
}

} // namespace kestrelane
