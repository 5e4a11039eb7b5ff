#include "core/support/FileChangeWatch.h"

namespace kestrelane {

bool FileChangeWatch::mayHaveChanged() {
    // The clock is read before the identity: a change stamped after it shows.
    const struct timespec before = fileClockNow();
    try {
        looked_ = fileIdentity(path_);
    } catch (const SystemError&) {
        looked_.reset();
    }
    lookShowsChanges_ = looked_ && changesWouldShow(*looked_, before);
    return !looked_ || looked_ != noted_;
}

void FileChangeWatch::noteExpected() {
    if (lookShowsChanges_) {
        noted_ = looked_;
    } else {
        noted_.reset();
    }
}

void FileChangeWatch::forget() {
    noted_.reset();
}

} // namespace kestrelane
