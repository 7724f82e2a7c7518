#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "plugins/tactical/FormationFollower.h"

namespace tactical {

/// The leader of a squad of the tactical AI package. Scene field: "squad", its followers.
class SquadCaptain : public engine::Component {
  public:
    std::vector<engine::Ref<FormationFollower>> squad;

    /// Replaces the squad with `members`, in their order.
    void setSquad(const std::vector<engine::Ref<FormationFollower>>& members) { squad = members; }
};

}  // namespace tactical
