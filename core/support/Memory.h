#pragma once

#include <cstddef>

namespace kestrelane {

// Asks the kernel to back a large, freshly allocated buffer with huge pages
// before it is first written. Touching fresh memory page by page is the main
// cost of reading and writing a large document, and huge pages make it several
// times cheaper. Only the whole pages inside the buffer are advised; buffers
// below one huge page are left alone. Returns whether the advice was taken
// (false as well where the system has no transparent huge pages); the buffer's
// content is never changed.
bool adviseHugePages(void* data, std::size_t size);

} // namespace kestrelane
