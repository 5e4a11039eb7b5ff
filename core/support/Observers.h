#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kestrelane {

class ObserverList;

// One observer's place in an ObserverList: it stays subscribed while the token
// lives. Destroying or resetting the token unsubscribes; that is safe also when
// the list is gone already. Move-only. Like its list, a token belongs to the
// thread that owns the engine it observes.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Unsubscribes now: the observer is not called again, not even later in a
    // notification that is under way.
    void reset() noexcept;
    // Whether the observer is still subscribed (false after reset, and once
    // the list is gone).
    bool isActive() const noexcept;

private:
    friend class ObserverList;
    struct Entry;
    explicit Subscription(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}

    std::weak_ptr<Entry> entry_;
};

// The observers of an engine's published values. Observers take no arguments:
// they read the engine's getters, which agree with each other whenever
// observers are called. Any number may subscribe; each is called once per
// notification, in the order they subscribed.
//
// Observers may subscribe and unsubscribe (themselves or others) while a
// notification runs: one that subscribes is called from the next notification
// on, one that is unsubscribed is not called again. Observers must not throw:
// notify() is noexcept, so a throwing observer ends the program.
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    // Ends every subscription; outstanding tokens become inactive.
    ~ObserverList();

    [[nodiscard]] Subscription subscribe(std::function<void()> observer);

    // Calls every observer subscribed when the call begins.
    void notify() const noexcept;

    std::size_t size() const noexcept { return entries_.size(); }

private:
    using Entry = Subscription::Entry;
    friend class Subscription;

    // Entries are shared with the tokens (weakly) and with a notification under
    // way, so an observer that unsubscribes during its own call stays alive
    // until the call returns.
    std::vector<std::shared_ptr<Entry>> entries_;
};

// An engine's observers with what they have not been told yet. The engine
// marks each assignment of a published value as a change, and announces once
// its values agree with each other again: observers then hear once of all the
// changes since the last announcement.
class ChangeAnnouncer {
public:
    [[nodiscard]] Subscription subscribe(std::function<void()> observer) {
        return observers_.subscribe(std::move(observer));
    }

    void changed() noexcept { pending_ = true; }
    // Tells the observers when a change is pending.
    void announce() noexcept {
        if (pending_) {
            pending_ = false;
            observers_.notify();
        }
    }

    // Announces when it goes out of scope, however the scope is left: an
    // operation that fails after assigning values announces them too.
    class Scope {
    public:
        explicit Scope(ChangeAnnouncer& announcer) : announcer_(announcer) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { announcer_.announce(); }

    private:
        ChangeAnnouncer& announcer_;
    };

private:
    ObserverList observers_;
    bool pending_ = false;
};

struct Subscription::Entry {
    std::function<void()> observer;
    ObserverList* list = nullptr; // none once unsubscribed or the list is gone
};

} // namespace kestrelane
