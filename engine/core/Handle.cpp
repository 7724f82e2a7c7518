#include "engine/core/Handle.h"

#include <new>

namespace engine {

SlotTable::~SlotTable() {
    for (Slot* chunk : chunks_) {
        ::operator delete(chunk);
    }
}

SlotId SlotTable::add(Entity* target) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if (size_ == 1) {
            // Slot 0 stands for none and is made with the first chunk, never handed out.
            chunks_[0] = static_cast<Slot*>(::operator new(kFirstChunkSlots * sizeof(Slot)));
            new (chunks_[0]) Slot{};
        }
        index = size_++;
        const std::uint64_t biased = index + kFirstChunkSlots;
        if (std::has_single_bit(biased)) {
            // The first index of a chunk: it holds as many slots as all the chunks before it.
            const auto chunk = static_cast<unsigned>(std::bit_width(biased)) - kFirstChunkBits - 1;
            chunks_[chunk] = static_cast<Slot*>(::operator new(biased * sizeof(Slot)));
        }
        new (&at(index)) Slot{};
    }
    Slot& slot = at(index);
    if (const auto number = block_pool::number(target)) {
        slot.where = *number + 1;
    } else if (!sideFree_.empty()) {
        slot.where = kSide + sideFree_.back();
        side_[sideFree_.back()] = target;
        sideFree_.pop_back();
    } else {
        slot.where = kSide + static_cast<std::uint32_t>(side_.size());
        side_.push_back(target);
    }
    return {index, slot.generation};
}

void SlotTable::remove(SlotId id) {
    assert(resolve(id) != nullptr);
    Slot& slot = at(id.index);
    if (slot.where >= kSide) {
        side_[slot.where - kSide] = nullptr;
        sideFree_.push_back(slot.where - kSide);
    }
    slot.where = kNone;
    ++slot.generation;
    free_.push_back(id.index);
}

}  // namespace engine
