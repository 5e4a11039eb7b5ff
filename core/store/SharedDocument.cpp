#include "core/store/SharedDocument.h"

#include "core/support/ThreadHandOff.h"

#include <atomic>

namespace kestrelane {

std::optional<PersistedState> SharedDocument::takeIfOnlyHolder() {
    // Only a holder can make another (by copying its handle), so once the
    // count shows this one alone, no other can appear while it is moved out.
    if (document_.use_count() != 1) {
        return std::nullopt;
    }
    // The last other holder, on whatever thread, released it before the count
    // fell: its reads happen before the changes made from here on.
#if KESTRELANE_THREAD_SANITIZER
    // ThreadSanitizer does not model fences; the compare-exchange with which
    // weak_ptr::lock takes a reference acquires the count as it can see.
    (void)std::weak_ptr<PersistedState>(document_).lock();
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
    std::optional<PersistedState> taken(std::move(*document_));
    document_.reset();
    return taken;
}

} // namespace kestrelane
