#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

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
/// A block of `size` bytes carved from the chunks of the `among`-byte class, between that
/// class's blocks, for a class that shrank and must keep the neighbours it had: where a frame's
/// walks meet which blocks is tuned to their placement. Freed (with the same `among`), such
/// blocks go to a list of their own, for the next carving of their size. A block of `among`
/// bytes or more (a larger subclass), or one among a class of whole cache lines, comes from and
/// goes back to its own class as with allocate and release.
void* allocateAmong(std::size_t size, std::size_t among);
void releaseAmong(void* block, std::size_t size, std::size_t among) noexcept;
/// False in AddressSanitizer builds, where every block comes from the global heap.
bool pooling();

/// Addresses of pooled blocks as 31-bit numbers (a chunk, then 16-byte steps from its start),
/// so that a table of many addresses keeps 4 bytes for each. Chunks are never given back, so a
/// number stays good for the life of the process.
inline constexpr unsigned kStepBits = 14;  // a chunk spans 2^14 steps of 16 bytes
inline constexpr std::uint32_t kMaxChunks = (std::uint32_t{1} << 17) - 1;
/// The number of `address`, or none when it is not a 16-byte step inside one of the pool's
/// chunks (memory from the global heap: AddressSanitizer builds, over-aligned or large classes;
/// chunks past the first kMaxChunks). Takes the pool's lock.
std::optional<std::uint32_t> number(const void* address);
/// The address numbered `number` (one that number() gave).
inline void* addressOf(std::uint32_t number);

namespace detail {
// Chunk starts by chunk number: filled as chunks are made (before any of their blocks is handed
// out), never changed after, so reading an entry needs no lock. Pages of it never reached are
// never touched.
extern std::array<char*, kMaxChunks> chunkStarts;
}  // namespace detail

inline void* addressOf(std::uint32_t number) {
    return detail::chunkStarts[number >> kStepBits] +
           std::size_t{number & ((std::uint32_t{1} << kStepBits) - 1)} * 16;
}

}  // namespace engine::block_pool
