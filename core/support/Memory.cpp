#include "Memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace kestrelane {

bool adviseHugePages(void* data, std::size_t size) {
    constexpr std::size_t hugePage = 2 * 1024 * 1024;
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

} // namespace kestrelane
