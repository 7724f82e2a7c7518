#include "engine/core/BlockPool.h"

#include <array>
#include <mutex>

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
constexpr std::size_t kLine = 64;
constexpr std::align_val_t kLineAlignment{kLine};
// Where the blocks of a packed class whose size is a multiple of two lines start in their line.
constexpr std::size_t kPackedSkew = 16;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

using SizeClasses = std::array<SizeClass, kLargest / kGrain>;

struct Pools {
    std::mutex mutex;
    SizeClasses lined;
    SizeClasses packed;
};

// Never destroyed: objects may still be freed while statics are torn down.
Pools& pools() {
    static Pools* const instance = new Pools;
    return *instance;
}

std::size_t classIndex(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

bool pooled(std::size_t size) {
    return kPooling && size != 0 && size <= kLargest;
}

void* take(bool packed, std::size_t size) {
    if (!pooled(size)) {
        return ::operator new(size, kLineAlignment);
    }
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    const std::size_t index = classIndex(size);
    const std::size_t blockBytes = (index + 1) * kGrain;
    SizeClass& sizeClass = (packed ? p.packed : p.lined)[index];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.cursor) < blockBytes) {
        const std::size_t skew = packed && blockBytes % (2 * kLine) == 0 ? kPackedSkew : 0;
        const std::size_t blocks = (kChunkBytes - skew) / blockBytes;
        const std::size_t chunkBytes = skew + blocks * blockBytes;
        char* chunk = static_cast<char*>(::operator new(chunkBytes, kLineAlignment));
        sizeClass.cursor = chunk + skew;
        sizeClass.end = chunk + chunkBytes;
    }
    void* block = sizeClass.cursor;
    sizeClass.cursor += blockBytes;
    return block;
}

void give(bool packed, void* block, std::size_t size) noexcept {
    if (!block) {
        return;
    }
    if (!pooled(size)) {
        ::operator delete(block, kLineAlignment);
        return;
    }
    Pools& p = pools();
    const std::lock_guard lock(p.mutex);
    SizeClass& sizeClass = (packed ? p.packed : p.lined)[classIndex(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.free;
    sizeClass.free = freed;
}

}  // namespace

bool pooling() {
    return kPooling;
}

void* allocate(std::size_t size) {
    return take(false, size);
}

void release(void* block, std::size_t size) noexcept {
    give(false, block, size);
}

void* allocatePacked(std::size_t size) {
    return take(true, size);
}

void releasePacked(void* block, std::size_t size) noexcept {
    give(true, block, size);
}

}  // namespace engine::block_pool
