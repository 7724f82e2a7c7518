#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class Collider;
class World;
}  // namespace engine

namespace engine::detail {

/// Turns the trigger overlaps found in each physics step into enter, stay and exit steps, and
/// delivers them to the components of both sides.
class TriggerTracker {
  public:
    explicit TriggerTracker(World& world) : world_(world) {}

    /// Starts collecting the overlaps of one step.
    void beginStep();
    /// Records that `a` and `b` overlap in this step (a pair may be recorded more than once).
    void addOverlap(Collider& a, Collider& b);
    /// Compares the step's overlaps with the last step's and delivers the trigger steps.
    void endStep();
    /// Ends every overlap of `collider`, which is leaving the world, with exit steps. Delivered at
    /// once, or after the event being delivered when called from a trigger step.
    void colliderLeft(Collider& collider);

  private:
    enum class Kind { Enter, Stay, Exit };
    struct Pair {
        std::uint64_t key;
        Ref<Collider> a, b;
    };
    struct Event {
        Kind kind;
        std::uint64_t key;
        Ref<Collider> a, b;
    };

    static std::uint64_t keyOf(const Collider& a, const Collider& b);
    bool tracked(std::uint64_t key) const;
    void deliverQueue();
    void deliverTo(Kind kind, Collider& self, const Ref<Collider>& other);

    World& world_;
    // Overlaps as of the last step, sorted by key.
    std::vector<Pair> pairs_;
    std::vector<Pair> found_;
    std::vector<Event> queue_;
    bool delivering_ = false;
};

}  // namespace engine::detail
