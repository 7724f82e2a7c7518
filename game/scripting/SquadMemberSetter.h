#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "plugins/tactical/FormationFollower.h"
#include "plugins/tactical/SquadCaptain.h"

/// Wires a squad: when the component is created, `captain`'s squad becomes `squadMembers`. An
/// unset captain stops it there.
class SquadMemberSetter : public engine::Component {
  public:
    engine::Ref<tactical::SquadCaptain> captain;
    std::vector<engine::Ref<tactical::FormationFollower>> squadMembers;

    void onCreate() override;
};
