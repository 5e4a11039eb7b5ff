#include "Memory.h"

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
    const std::uintptr_t last = (begin + size) / pageSize * pageSize;
    return ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
}

void FreeFreshMemory::operator()(char* data) const noexcept {
    std::free(data);
}

FreshMemory freshMemory(std::size_t size) {
    // Below this, a huge page would cost more memory than its faults save.
    constexpr std::size_t alignedFrom = 1024 * 1024;
    if (size < alignedFrom) {
        void* const data = std::malloc(size > 0 ? size : 1);
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        return FreshMemory(static_cast<char*>(data));
    }
    const std::size_t whole = (size + hugePage - 1) / hugePage * hugePage;
    void* const data = std::aligned_alloc(hugePage, whole);
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    adviseHugePages(data, whole);
    return FreshMemory(static_cast<char*>(data));
}

} // namespace kestrelane
