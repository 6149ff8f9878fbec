#pragma once

// Hints to the system about large buffers of this program.
namespace MemoryAdvice {

// Asks for transparent huge pages for a large block from malloc that has a mapping of its own
// (glibc serves large blocks so). A log that grows by hundreds of megabytes then takes one page
// fault per 2 MiB instead of one per 4 KiB, which otherwise dominates the cost of appending.
// The advice covers the block's whole mapping, so that growing it (mremap) keeps working
// without a copy. Small blocks, blocks inside the heap and other allocators are left alone;
// failures are ignored (only speed is at stake).
void preferHugePages(const void* mallocBlock);

} // namespace MemoryAdvice
