#pragma once

#include <cstddef>
#include <new>

namespace engine::block_pool {

/// Memory for what the engine makes by the thousand: objects and components. Blocks of one size
/// class come from the same chunks, so a crowd's objects of one class lie in creation order at a
/// fixed stride, and a frame's walk over them reads memory in a pattern the processor's
/// prefetcher follows. A freed block goes to the next object of its class; chunks are kept for
/// the life of the process (a level loaded again reuses them). Builds with AddressSanitizer use
/// the global heap instead, so that it still sees every use after free.
///
/// Every block starts on a 16-byte boundary, and a block whose size is a multiple of 64 bytes
/// on a cache line (so a class declared alignas(64) may use the pool).
void* allocate(std::size_t size);
void release(void* block, std::size_t size) noexcept;
/// False in AddressSanitizer builds, where every block comes from the global heap.
bool pooling();

}  // namespace engine::block_pool
