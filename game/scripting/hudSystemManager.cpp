/*
 * Keeps marker tints in step with the current priority. Both entry points for hiding a marker end
 * in degrageMore, which searches downward through at and recolours the list, while the priority
 * itself is shared through PriorityHudMarker::priorityValueStatic.
 */
#include "game/scripting/hudSystemManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/scripting/PriorityHudMarker.h"

using namespace engine::log_literals;

namespace {
const engine::Registration<hudSystemManager> registration("hudSystemManager", [](auto& t) {
    t.field("blHuds", &hudSystemManager::blHuds);
    t.op("updateHudsPriority", &hudSystemManager::updateHudsPriority);
    t.op("degrageHudsPriority", &hudSystemManager::degrageHudsPriority);
    t.op("degrageMore", &hudSystemManager::degrageMore);
});
}  // namespace

PriorityHudMarker* hudSystemManager::at(int rank) const {
    if (rank < 0 || rank >= static_cast<int>(blHuds.size())) {
        return nullptr;
    }
    return blHuds[static_cast<std::size_t>(rank)].get();
}

// Changes tints only; priorityValueStatic is left to the caller.
void hudSystemManager::updateHudsPriority(int priorityCurrentValue) {
    for (std::size_t i = 0; i < blHuds.size(); ++i) {
        if (PriorityHudMarker* marker = blHuds[i].get()) {
            marker->tint = static_cast<int>(i) == priorityCurrentValue ? kRed : kWhite;
        }
    }
}

void hudSystemManager::degrageHudsPriority(int priorityCurrentValue) {
    degrageMore(priorityCurrentValue);
}

void hudSystemManager::degrageMore(int priorityCurrentValue) {
    // The walk down, one rank at a time; the lines for the ranks passed come after the
    // recolouring, as the innermost step of the walk finishes first.
    int from = priorityCurrentValue;
    int passed = 0;
    for (;;) {
        // Clamping at 0 makes the walk end: once from is 0, q is 0 again and the check below stops
        // it.
        const int q = std::max(from - 1, 0);
        PriorityHudMarker* below = at(q);
        if (below && below->iAmActivated) {
            for (const engine::Ref<PriorityHudMarker>& listed : blHuds) {
                world().log().info("in loop in degrade function"_line);
                if (PriorityHudMarker* marker = listed.get()) {
                    marker->tint = kWhite;
                }
            }
            below->tint = kRed;
            break;
        }
        if (q == from) {
            break;  // rank 0 is not shown: nothing below to fall back on
        }
        // Stored only for ranks found hidden. From 3, with rank 2 hidden and rank 1 shown, it
        // becomes 2, then rank 1 turns red and the value stays 2.
        PriorityHudMarker::priorityValueStatic = q;
        ++passed;
        from = q;
    }
    for (int i = 0; i < passed; ++i) {
        world().log().info("in degrade more function in else statement"_line);
    }
}
