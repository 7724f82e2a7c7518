#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class World;

/// The list of quality levels and the one in use. Nothing is rendered; game code sets the level
/// from a menu and reads it back. The levels are "Low", "Medium" and "High" (indices 0 to 2)
/// unless set otherwise, and a world starts at the highest.
class QualitySettings final : public Service {
  public:
    explicit QualitySettings(World& world);

    const std::vector<std::string>& names() const { return names_; }
    int levelCount() const { return static_cast<int>(names_.size()); }
    /// The index of the level in use.
    int qualityLevel() const { return level_; }
    /// The name of the level in use.
    const std::string& levelName() const { return names_[static_cast<std::size_t>(level_)]; }

    /// Switches to level `index`. An index outside the list is written to the log as a warning
    /// and changes nothing; returns whether the index was in the list.
    bool setQualityLevel(int index);
    /// Switches to the level called `name`, as setQualityLevel.
    bool setQualityLevel(std::string_view name);
    /// Replaces the list (at least one name; an empty list keeps the current one) and switches
    /// to `index`, clamped into the new list.
    void setLevels(std::vector<std::string> names, int index);

  private:
    World& world_;
    std::vector<std::string> names_{"Low", "Medium", "High"};
    int level_ = 2;
};

}  // namespace engine
