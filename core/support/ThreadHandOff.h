#pragma once

// What one thread wrote before handing work to another through Qt (a queued
// call, a future's result) happens before the other thread reads it: Qt's
// event queue and futures pass it under their own locks. Qt is not built with
// ThreadSanitizer, so in a ThreadSanitizer build those locks are invisible and
// every hand-off would read as a race; these calls name the hand-off for it.
// In every other build they are nothing.

// 1 in a ThreadSanitizer build: GCC names one with a macro, clang answers a
// feature test.
#if defined(__SANITIZE_THREAD__)
#define KESTRELANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KESTRELANE_THREAD_SANITIZER 1
#endif
#endif
#ifndef KESTRELANE_THREAD_SANITIZER
#define KESTRELANE_THREAD_SANITIZER 0
#endif

#if KESTRELANE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace kestrelane {

// Call on the sending thread, after its last write and before the hand-off.
// `channel` is any address both sides know, such as the receiving object.
inline void handOff([[maybe_unused]] const void* channel) {
#if KESTRELANE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(channel));
#endif
}

// Call on the receiving thread, before its first read of what was handed over.
inline void takeOver([[maybe_unused]] const void* channel) {
#if KESTRELANE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(channel));
#endif
}

} // namespace kestrelane
