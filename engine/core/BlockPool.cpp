#include "engine/core/BlockPool.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace engine::block_pool {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

// Size classes every 16 bytes (the heap's own alignment) up to 4 KiB; larger objects are rare.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 4096;
constexpr std::size_t kChunkBytes = 256 * 1024;
static_assert(kChunkBytes == (std::size_t{1} << kStepBits) * kGrain);
constexpr std::size_t kLineBytes = 64;
constexpr std::align_val_t kLineAlignment{kLineBytes};

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

struct Pools {
    std::mutex mutex;
    std::array<SizeClass, kLargest / kGrain> classes;
    // Blocks carved among another class's (allocateAmong), freed, by their own size.
    std::array<FreeBlock*, kLargest / kGrain> carvedFree{};
    // The chunks by address, to number an address.
    struct Chunk {
        const char* start;
        std::size_t bytes;
        std::uint32_t number;
    };
    std::vector<Chunk> byAddress;
};

// Never destroyed: objects may still be freed while statics are torn down.
Pools& pools() {
    static Pools* const instance = new Pools;
    return *instance;
}

std::size_t classIndex(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

// The first chunk that starts after `address`.
std::vector<Pools::Chunk>::iterator chunkAfter(Pools& p, const char* address) {
    return std::upper_bound(
        p.byAddress.begin(), p.byAddress.end(), address,
        [](const char* a, const Pools::Chunk& chunk) { return std::less<>{}(a, chunk.start); });
}

// Numbers the chunk of `bytes` at `start` (under the pool's lock). Past the last number, chunks
// are still made, and their blocks are simply not numbered.
void noteChunk(Pools& p, char* start, std::size_t bytes) {
    const auto chunk = static_cast<std::uint32_t>(p.byAddress.size());
    if (chunk >= kMaxChunks) {
        return;
    }
    detail::chunkStarts[chunk] = start;
    p.byAddress.insert(chunkAfter(p, start), {start, bytes, chunk});
}

}  // namespace

namespace detail {
std::array<char*, kMaxChunks> chunkStarts{};
}  // namespace detail

bool pooling() {
    return kPooling;
}

std::optional<std::uint32_t> number(const void* address) {
    const auto* at = static_cast<const char*>(address);
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    const auto after = chunkAfter(p, at);
    if (after == p.byAddress.begin()) {
        return std::nullopt;
    }
    const Pools::Chunk& chunk = *std::prev(after);
    const auto offset = static_cast<std::size_t>(at - chunk.start);
    if (offset >= chunk.bytes || offset % kGrain != 0) {
        return std::nullopt;
    }
    return (chunk.number << kStepBits) | static_cast<std::uint32_t>(offset / kGrain);
}

namespace {

// The next block of `blockBytes` from the chunks of `sizeClass` (under the pool's lock).
void* carve(Pools& p, SizeClass& sizeClass, std::size_t classBytes, std::size_t blockBytes) {
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.cursor) < blockBytes) {
        const std::size_t blocks = kChunkBytes / classBytes;
        const std::size_t chunkBytes = blocks * classBytes;
        sizeClass.cursor = static_cast<char*>(::operator new(chunkBytes, kLineAlignment));
        sizeClass.end = sizeClass.cursor + chunkBytes;
        noteChunk(p, sizeClass.cursor, chunkBytes);
    }
    void* block = sizeClass.cursor;
    sizeClass.cursor += blockBytes;
    return block;
}

}  // namespace

void* allocate(std::size_t size) {
    if (!kPooling || size == 0 || size > kLargest) {
        return ::operator new(size, kLineAlignment);
    }
    const std::size_t index = classIndex(size);
    const std::size_t blockBytes = (index + 1) * kGrain;
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    SizeClass& sizeClass = p.classes[index];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    return carve(p, sizeClass, blockBytes, blockBytes);
}

namespace {

// Whether a block of `size` is carved among the `among`-byte class's blocks, or comes from its
// own class. A class of whole lines keeps its blocks on lines: nothing is carved among them.
bool carvedAmong(std::size_t size, std::size_t among) {
    return kPooling && size != 0 && among <= kLargest && size < among &&
           ((classIndex(among) + 1) * kGrain) % kLineBytes != 0;
}

}  // namespace

void* allocateAmong(std::size_t size, std::size_t among) {
    if (!carvedAmong(size, among)) {
        return allocate(size);
    }
    const std::size_t hostBytes = (classIndex(among) + 1) * kGrain;
    const std::size_t index = classIndex(size);
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    if (FreeBlock* block = p.carvedFree[index]) {
        p.carvedFree[index] = block->next;
        return block;
    }
    return carve(p, p.classes[classIndex(among)], hostBytes, (index + 1) * kGrain);
}

namespace {

// Gives `block` back to the heap it came from, or to the free list `listOf` picks for its size
// class (under the pool's lock).
template <class ListOf>
void giveBack(void* block, std::size_t size, ListOf listOf) noexcept {
    if (!block) {
        return;
    }
    if (!kPooling || size == 0 || size > kLargest) {
        ::operator delete(block, kLineAlignment);
        return;
    }
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    FreeBlock*& list = listOf(p, classIndex(size));
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = list;
    list = freed;
}

}  // namespace

void release(void* block, std::size_t size) noexcept {
    giveBack(block, size,
             [](Pools& p, std::size_t index) -> FreeBlock*& { return p.classes[index].free; });
}

void releaseAmong(void* block, std::size_t size, std::size_t among) noexcept {
    if (!carvedAmong(size, among)) {
        release(block, size);
        return;
    }
    giveBack(block, size,
             [](Pools& p, std::size_t index) -> FreeBlock*& { return p.carvedFree[index]; });
}

}  // namespace engine::block_pool
