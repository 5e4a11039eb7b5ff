/*
 * Entries are held strongly by the list and weakly by tokens; an entry's list pointer, cleared on
 * unsubscribing or when the list dies, is what every path checks.
 */
#include "core/support/Observers.h"

#include <algorithm>

namespace kestrelane {

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The old subscription ends before the other's is taken, so reassignment never leaves an
        // observer behind.
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void Subscription::reset() noexcept {
    const std::shared_ptr<Entry> entry = entry_.lock();
    entry_.reset();
    if (!entry || entry->list == nullptr) {
        return;
    }
    auto& entries = entry->list->entries_;
    // A non-null list pointer guarantees the entry is still in that list's vector.
    entries.erase(std::find(entries.begin(), entries.end(), entry));
    entry->list = nullptr;
}

bool Subscription::isActive() const noexcept {
    const std::shared_ptr<Entry> entry = entry_.lock();
    return entry && entry->list != nullptr;
}

ObserverList::~ObserverList() {
    for (const auto& entry : entries_) {
        entry->list = nullptr;
    }
}

Subscription ObserverList::subscribe(std::function<void()> observer) {
    auto entry = std::make_shared<Entry>(Entry{std::move(observer), this});
    entries_.push_back(entry);
    return Subscription(entry);
}

void ObserverList::notify() const noexcept {
    // A copy: observers may change the list while it is walked.
    const std::vector<std::shared_ptr<Entry>> current = entries_;
    for (const auto& entry : current) {
        // Skips entries unsubscribed since the copy was taken, even by an earlier observer in this
        // walk.
        if (entry->list != nullptr && entry->observer) {
            entry->observer();
        }
    }
}

} // namespace kestrelane
