/*
 * Sets up the shared shooting enemy as a guard that must first notice the player, and adds a late
 * step that points its muzzle.
 */
#include "game/enemies/ShootingAI.h"

#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"

#include <limits>

#include "engine/core/GameObject.h"

namespace {

const engine::Registration<ShootingAI> registration("ShootingAI",
                                                    [](auto& t) { ShootingEnemy::bindShared(t); });

// A `fixedShootDistance` of 0 makes the `shootingDistance` field the boundary. The infinite
// `chaseLimit` never ends a chase; `loseDistance` does: with `shootingDistance` 8, a guard that
// has noticed the player runs between 8 and 20 units.
constexpr ShootingEnemyRules kRules{
    .threatAtStart = false,
    .fixedShootDistance = 0.0f,
    .chaseLimit = std::numeric_limits<float>::infinity(),
    .needsDetection = true,
    .runSpeed = 3.0f,
    .turnsWhileRunning = false,
    .loseDistance = 20.0f,
    .playerDeadCrossFade = 0.0f,
    .hitStops = true,
    .collidersFirstAtDeath = false,
};

}  // namespace

ShootingAI::ShootingAI() : ShootingEnemy(kRules) {}

void ShootingAI::onLateUpdate() {
    engine::GameObject* muzzle = bulletSpawnPoint.get();
    engine::GameObject* target = playerTransform.get();
    // Calling `front()` on an empty child list would be undefined, hence the last test.
    if (!muzzle || !target || target->transform().children().empty()) {
        return;
    }
    engine::Transform& muzzleTransform = muzzle->transform();
    const engine::Vec3 look =
        target->transform().children().front()->position() - muzzleTransform.position();
    muzzleTransform.setRotation(engine::lookRotation(look));
}
