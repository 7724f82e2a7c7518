#pragma once

#include "engine/core/Component.h"

namespace tactical {

/// A member of a squad in formation behind its SquadCaptain. The game only hands followers to a
/// captain; it never reads or drives them.
class FormationFollower : public engine::Component {};

}  // namespace tactical
