/*
 * Hands out buffers about to be written: under 1 MiB from malloc, larger ones from an anonymous
 * mapping trimmed to whole huge pages on a huge-page boundary and advised for huge pages. The
 * deleter's `mapped` length, zero for malloc'd buffers, tells it whether to unmap or to free.
 */
#include "core/support/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace kestrelane {

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;

} // namespace

bool adviseHugePages(void* data, std::size_t size) {
    if (data == nullptr || size < hugePage) {
        return false;
    }
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // madvise works on whole pages: advise only those that lie inside the buffer.
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    // With 4096-byte pages, begin 5000 and size 2 MiB, the advised range runs from 8192 to
    // 2101248.
    const std::uintptr_t last = (begin + size) / pageSize * pageSize;
    return ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
}

void FreeFreshMemory::operator()(char* data) const noexcept {
    if (mapped > 0) {
        ::munmap(data, mapped);
    } else {
        std::free(data);
    }
}

FreshMemory freshMemory(std::size_t size) {
    // Below this, a huge page would cost more memory than its faults save.
    constexpr std::size_t alignedFrom = 1024 * 1024;
    if (size < alignedFrom) {
        // One byte for a zero size, so a null result always means failure.
        void* const data = std::malloc(size > 0 ? size : 1);
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        return FreshMemory(static_cast<char*>(data));
    }
    // Keeps the rounding and the extra huge page below from wrapping around.
    if (size > SIZE_MAX - 2 * hugePage) {
        throw std::bad_alloc();
    }
    // Rounded up to whole huge pages: 3 MiB becomes 4 MiB, and 6 MiB is mapped.
    const std::size_t whole = (size + hugePage - 1) / hugePage * hugePage;
    // One huge page more than needed, then the unaligned ends cut off.
    const std::size_t reserved = whole + hugePage;
    void* const mapped =
        ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    // If the mapping starts 1 MiB past a boundary, its first 1 MiB and its last 1 MiB are
    // unmapped.
    const std::uintptr_t aligned = (begin + hugePage - 1) / hugePage * hugePage;
    if (aligned > begin) {
        ::munmap(mapped, aligned - begin);
    }
    const std::uintptr_t end = begin + reserved;
    if (end > aligned + whole) {
        ::munmap(reinterpret_cast<void*>(aligned + whole), end - (aligned + whole));
    }
    auto* const data = reinterpret_cast<char*>(aligned);
    // Failed advice still leaves usable memory, so the result is ignored.
    adviseHugePages(data, whole);
    return FreshMemory(data, FreeFreshMemory{whole});
}

} // namespace kestrelane
