#pragma once

#include <cstddef>
#include <memory>

namespace kestrelane {

// Asks the kernel to back a large, freshly allocated buffer with huge pages
// before it is first written. Touching fresh memory page by page is the main
// cost of reading and writing a large document, and huge pages make it several
// times cheaper. Only the whole pages inside the buffer are advised; buffers
// below one huge page are left alone. Returns whether the advice was taken
// (false as well where the system has no transparent huge pages); the buffer's
// content is never changed.
bool adviseHugePages(void* data, std::size_t size);

// Frees what freshMemory() gave: a large buffer goes back to the system at
// once (`mapped` is its length), a small one to the allocator.
struct FreeFreshMemory {
    std::size_t mapped = 0;
    void operator()(char* data) const noexcept;
};
using FreshMemory = std::unique_ptr<char[], FreeFreshMemory>;

// `size` bytes of fresh memory, about to be written (a file read whole, say);
// their content is unspecified. From 1 MiB on they start on a huge-page
// boundary and span whole huge pages, all advised: the kernel then backs them
// with a few huge pages, where a buffer merely advised keeps small pages at
// its ragged ends, and a buffer of a few megabytes nothing else. They are
// mapped on their own, so freeing them returns them to the system: the
// allocator would keep a freed buffer of tens of megabytes in its heap for
// the life of the process. Throws std::bad_alloc when there is no memory.
FreshMemory freshMemory(std::size_t size);

} // namespace kestrelane
