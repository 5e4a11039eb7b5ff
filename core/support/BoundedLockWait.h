#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace kestrelane {

// Takes the exclusive flock on the open file `fd`, waiting at most `bound`
// while another holds it. A stop asked for through `stop` ends the wait at
// once, without the lock. `onWaiting` is told, on the waiting thread, when the
// lock is found held and a wait begins (true) and when that wait ends, with
// the lock or without (false); a lock taken at once is no wait and is not
// told. Returns 0 once it holds the lock, EWOULDBLOCK when the bound passed or
// a stop was asked for first, and any other failure's error number.
int takeExclusiveLockWithin(int fd, std::chrono::milliseconds bound, std::stop_token stop = {},
                            const std::function<void(bool waiting)>& onWaiting = {});

} // namespace kestrelane
