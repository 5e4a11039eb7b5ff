/*
 * Keeps two reasons to wait under one mutex and tells the listener only when their combined "or"
 * changes, so repeated calls with an unchanged value stay silent.
 */
#include "app/DataFileWait.h"

namespace kestrelane {

void DataFileWait::lockWaiting(bool waiting) {
    const std::lock_guard lock(mutex_);
    lockWaiting_ = waiting;
    tell();
}

void DataFileWait::setOpeningOwed(bool owed) {
    const std::lock_guard lock(mutex_);
    openingOwed_ = owed;
    tell();
}

bool DataFileWait::openingOwed() const {
    const std::lock_guard lock(mutex_);
    return openingOwed_;
}

void DataFileWait::listen(std::function<void(bool waiting)> listener) {
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    // Setting told_ to the opposite of the present state makes tell() report that state to the new
    // listener at once.
    told_ = !(lockWaiting_ || openingOwed_);
    tell();
}

void DataFileWait::tell() {
    const bool waiting = lockWaiting_ || openingOwed_;
    if (listener_ && waiting != told_) {
        told_ = waiting;
        listener_(waiting);
    }
}

} // namespace kestrelane
