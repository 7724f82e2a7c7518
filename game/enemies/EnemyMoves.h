#pragma once

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
}  // namespace engine
namespace shooter {
class PlayerController;
}

/// The moves every enemy brain shares.
namespace enemy_moves {

/// The walking-point cycle: sends `agent` (may be null) to `points[index]` and advances `index`
/// round the list; an empty list does nothing. An index a scene left out of range is brought
/// into it rather than read past; a point that is gone sends the agent nowhere.
void goToNextWalkingPoint(const std::vector<engine::ObjectRef>& points, int& index,
                          engine::NavMeshAgent* agent);

/// Turns `self` part of the way (`factor`, clamped to [0, 1]) from its rotation to the one
/// looking at `target`; `level` drops the vertical part of the look first.
void turnTowards(engine::Transform& self, engine::Vec3 target, float factor, bool level = false);

/// Asks for the memory a brain's step reads of its agent and animator (either may be null).
void prefetchAgentAndAnimator(const engine::NavMeshAgent* agent, const engine::Animator* animator);

/// The position of `primary`, else of `fallback`, else `none` (both gone or unset).
engine::Vec3 positionOf(const engine::ObjectRef& primary, const engine::ObjectRef& fallback,
                        engine::Vec3 none);

/// The PlayerController of a brain's player object, looked up again only when that object
/// changes (or its controller is gone), so a brain can read the player's health every frame.
class PlayerControllerLookup {
  public:
    /// The controller on `player`, or nullptr (no player, or a player without one).
    shooter::PlayerController* of(const engine::ObjectRef& player);

  private:
    engine::Ref<shooter::PlayerController> controller_;
    engine::ObjectRef controllerOf_;
};

}  // namespace enemy_moves
