/*
 * Takes the state file's lock by passing a LockWait's bound, stop and waiting callback on to the
 * bounded lock wait.
 */
#include "core/store/LockWait.h"

#include "core/support/BoundedLockWait.h"

namespace kestrelane {

int takeExclusiveLock(int fd, const LockWait& wait) {
    // The result is passed back unchanged: 0, EWOULDBLOCK or another error number.
    return takeExclusiveLockWithin(fd, wait.bound, wait.stop, wait.onWaiting);
}

} // namespace kestrelane
