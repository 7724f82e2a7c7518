#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"

namespace engine {
class World;
}

namespace timecontrol {

/// A named clock with a local time scale. Objects whose timeline follows it run at that scale on
/// top of the world's global time scale.
struct Clock {
    std::string name;
    float localTimeScale = 1.0f;
};

/// The named clocks of one world ("enemy", "sound", ...). A clock asked for by a name that was
/// never made is made at scale 1, so scenes need not declare their clocks up front.
///
/// Clocks belong to the scenes in play: when a scene replaces the open ones, every clock is back
/// at scale 1 before the new scene's creation steps, so a level (or the same level after a retry)
/// never starts with the clocks a panel froze or an inventory slowed. Adding a scene to the open
/// ones leaves the clocks as they are.
class TimeControl : public engine::Service {
  public:
    explicit TimeControl(engine::World& world) : world_(world) {}

    Clock& clock(std::string_view name);
    /// The clock's scale, 1 for a clock that does not exist yet (without making it).
    float localTimeScale(std::string_view name) const;
    void setLocalTimeScale(std::string_view name, float scale) {
        clock(name).localTimeScale = scale;
    }
    engine::World& world() const { return world_; }

    void scenesReplaced() override;

  private:
    engine::World& world_;
    // Clocks are few; a vector keeps references stable enough through unique_ptr.
    std::vector<std::unique_ptr<Clock>> clocks_;
};

}  // namespace timecontrol
