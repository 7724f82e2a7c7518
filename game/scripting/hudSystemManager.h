#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class PriorityHudMarker;

/// The level's ranked list of HUD markers: a marker's index in `blHuds` is its rank. Tints the
/// marker of the current priority red and the others white, and walks the priority back down
/// when a marker is hidden.
///
/// A listed entry whose marker is gone, and a rank beyond the list, count as a marker that is
/// not shown. When the walk down reaches rank 0 and that marker is not shown either, no shown
/// marker is left below the old priority: the walk stops there with the current priority at 0
/// and leaves the tints as they were, so a marker that is still on screen keeps its colour (the
/// hidden one is not drawn). The next marker shown with a rank above 0 takes the red tint.
class hudSystemManager : public engine::Component {
  public:
    static constexpr engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

    std::vector<engine::Ref<PriorityHudMarker>> blHuds;

    /// Tints the marker at index `priorityCurrentValue` red and every other listed marker white
    /// (all white for an index outside the list).
    void updateHudsPriority(int priorityCurrentValue);
    void degrageHudsPriority(int priorityCurrentValue);
    /// Falls back from `priorityCurrentValue` to the nearest shown marker below it and tints it
    /// red; the current priority rests one above that marker (or where it was, when the marker
    /// just below it is shown). Writes "in loop in degrade function" for every listed marker
    /// when recolouring, then "in degrade more function in else statement" for every rank it
    /// passed that was not shown.
    void degrageMore(int priorityCurrentValue);

  private:
    PriorityHudMarker* at(int rank) const;
};
