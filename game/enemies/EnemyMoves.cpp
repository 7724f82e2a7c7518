/*
 * Holds the steps that enemy brains call from their own updates: patrol cycling, gradual turning,
 * prefetching, reading a position with fallbacks and finding the player's controller. The free
 * functions keep no state, so the caller owns the walking index; PlayerControllerLookup keeps a
 * handle between calls.
 */
#include "game/enemies/EnemyMoves.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "plugins/shooter/PlayerController.h"

namespace enemy_moves {

void goToNextWalkingPoint(const std::vector<engine::ObjectRef>& points, int& index,
                          engine::NavMeshAgent* agent) {
    if (points.empty()) {
        return;
    }
    const int count = static_cast<int>(points.size());
    // C++ remainders keep the sign of the dividend, hence the second step: with 4 points, an index
    // of -1 becomes 3 and 9 becomes 1.
    index = ((index % count) + count) % count;
    engine::GameObject* point = points[static_cast<std::size_t>(index)].get();
    if (point && agent) {
        agent->setDestination(point->transform().position());
    }
    // Advances even when the point is gone, so one missing point does not stall the round.
    index = (index + 1) % count;
}

void turnTowards(engine::Transform& self, engine::Vec3 target, float factor, bool level) {
    engine::Vec3 look = target - self.position();
    if (level) {
        look.y = 0.0f;
    }
    self.setRotation(engine::slerpClamped(self.rotation(), engine::lookRotation(look), factor));
}

void prefetchAgentAndAnimator(const engine::NavMeshAgent* agent, const engine::Animator* animator) {
    if (agent) {
        agent->prefetch();
    }
    if (animator) {
        animator->prefetchParameters();
    }
}

engine::Vec3 positionOf(const engine::ObjectRef& primary, const engine::ObjectRef& fallback,
                        engine::Vec3 none) {
    if (engine::GameObject* object = primary.get()) {
        return object->transform().position();
    }
    engine::GameObject* object = fallback.get();
    return object ? object->transform().position() : none;
}

shooter::PlayerController* PlayerControllerLookup::of(const engine::ObjectRef& player) {
    // A missing controller is not remembered: while the player has none, each call searches again.
    if (!(controllerOf_ == player) || !controller_) {
        controllerOf_ = player;
        engine::GameObject* target = player.get();
        controller_ = target ? target->getComponent<shooter::PlayerController>() : nullptr;
    }
    return controller_.get();
}

}  // namespace enemy_moves
