#include "engine/core/Handle.h"

namespace engine {

SlotId SlotTable::add(Entity* target) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].target = target;
    return {index, slots_[index].generation};
}

void SlotTable::remove(SlotId id) {
    assert(resolve(id) != nullptr);
    Slot& slot = slots_[id.index];
    slot.target = nullptr;
    ++slot.generation;
    free_.push_back(id.index);
}

}  // namespace engine
