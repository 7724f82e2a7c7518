#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Prefetch.h"

namespace engine {

class Entity;

/// Index into a world's slot table plus the generation the slot had when the target was made.
/// Index 0 is never handed out, so a default-constructed id is none.
struct SlotId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(SlotId, SlotId) = default;
};

/// The table behind every handle of one world: a slot per live object or component. Freeing a
/// slot bumps its generation, so every handle made before reads none from then on.
///
/// The slots live in chunks that double in size (1024 slots, then 2048, 4096...), each made when
/// the table first needs it, so growing never copies the slots already handed out nor holds an
/// old and a new array at once (a crowd has hundreds of thousands of entities). A slot is found
/// from its index with a little arithmetic and one read of its chunk's place, as in one array.
///
/// A slot is 8 bytes: its generation and where its target is, as the block pool numbers its
/// blocks (block_pool::number). A target the pool cannot number (the global heap's: builds with
/// AddressSanitizer, over-aligned classes) is kept in a side list the slot points into.
class SlotTable {
  public:
    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    ~SlotTable();

    SlotId add(Entity* target);
    void remove(SlotId id);
    Entity* resolve(SlotId id) const {
        if (id.index == 0 || id.index >= size_) {
            return nullptr;
        }
        const Slot& slot = at(id.index);
        if (slot.generation != id.generation) {
            return nullptr;
        }
        if (slot.where < kSide) {
            return slot.where == kNone
                       ? nullptr
                       : static_cast<Entity*>(block_pool::addressOf(slot.where - 1));
        }
        return side_[slot.where - kSide];
    }
    /// Asks for the memory resolve(id) reads (see engine::prefetch).
    void prefetchSlot(SlotId id) const {
        if (id.index < size_) {
            prefetch(&at(id.index));
        }
    }

  private:
    struct Slot {
        std::uint32_t generation = 1;
        // kNone, 1 + the pool's number of the target, or kSide + its place in side_.
        std::uint32_t where = kNone;
    };
    static constexpr std::uint32_t kNone = 0;
    static constexpr std::uint32_t kSide = std::uint32_t{1} << 31;
    static_assert((block_pool::kMaxChunks << block_pool::kStepBits) < kSide);
    static constexpr unsigned kFirstChunkBits = 10;
    static constexpr std::uint64_t kFirstChunkSlots = std::uint64_t{1} << kFirstChunkBits;
    // Chunk k holds the indices whose `index + kFirstChunkSlots` has bit k + kFirstChunkBits as
    // its highest: 33 bits of that sum are enough for every 32-bit index.
    static constexpr unsigned kChunks = 33 - kFirstChunkBits;

    Slot& at(std::uint32_t index) const {
        const std::uint64_t biased = index + kFirstChunkSlots;
        const unsigned width = static_cast<unsigned>(std::bit_width(biased));
        return chunks_[width - kFirstChunkBits - 1][biased - (std::uint64_t{1} << (width - 1))];
    }

    // Slots are made as they are first handed out (a fresh chunk is only address room).
    std::array<Slot*, kChunks> chunks_{};
    // Slots made so far: slot 0 is never handed out.
    std::uint32_t size_ = 1;
    std::vector<std::uint32_t> free_;
    // Targets the pool does not number, and the places of side_ free for reuse.
    std::vector<Entity*> side_;
    std::vector<std::uint32_t> sideFree_;
};

/// What objects and components share: a place in their world's slot table.
class Entity {
  public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    // Objects and components come from the block pool (over-aligned classes from the heap).
    static void* operator new(std::size_t size) { return block_pool::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        block_pool::release(block, size);
    }
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* block, std::align_val_t alignment) noexcept {
        ::operator delete(block, alignment);
    }

    SlotId slotId() const { return slot_; }
    /// The table of the world this belongs to (an object's own world, a component's object's):
    /// found through the owner rather than kept, so that a crowd's thousands of entities do not
    /// each hold the same pointer.
    virtual const SlotTable* slotTable() const = 0;

  private:
    friend class World;
    SlotId slot_;
};

/// The untyped part of a handle; scene data and template copies work on this layout.
class RefBase {
  public:
    RefBase() = default;
    explicit RefBase(const Entity* target)
        : table_(target ? target->slotTable() : nullptr),
          id_(target ? target->slotId() : SlotId{}) {}

    Entity* entity() const { return table_ ? table_->resolve(id_) : nullptr; }
    /// Asks for the memory that resolving this handle reads, for a crowd's loop to resolve it a
    /// few entries later without waiting.
    void prefetchSlot() const {
        if (table_) {
            table_->prefetchSlot(id_);
        }
    }
    SlotId slotId() const { return id_; }
    void reset() { *this = RefBase{}; }
    friend bool operator==(const RefBase& a, const RefBase& b) {
        return a.table_ == b.table_ && a.id_ == b.id_;
    }

  private:
    const SlotTable* table_ = nullptr;
    SlotId id_;
};

/// A reference to an object or component of type T that reads none once its target is
/// destroyed. This is the only way to keep a reference across frames.
template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : RefBase(other) {}

    /// The target, or nullptr when none is set or it has been destroyed.
    T* get() const { return static_cast<T*>(entity()); }
    T* operator->() const {
        T* target = get();
        assert(target && "dereferencing a handle that reads none");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
};

/// The target of a handle that the scene must set: throws std::runtime_error naming `what` when
/// it reads none, which stops the step that needs it (the engine logs the error with the
/// component and object, and the frame goes on).
template <class T>
T& required(const Ref<T>& reference, const char* what) {
    T* target = reference.get();
    if (!target) {
        throw std::runtime_error(std::string(what) + " is not set");
    }
    return *target;
}

}  // namespace engine
