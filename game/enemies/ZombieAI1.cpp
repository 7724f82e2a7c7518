/*
 * Hands ShootingEnemy one constant set of rules and registers the class with the base's shared
 * bindings; it adds no behaviour of its own.
 */
#include "game/enemies/ZombieAI1.h"

#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"

namespace {

const engine::Registration<ZombieAI1> registration("ZombieAI1",
                                                   [](auto& t) { ShootingEnemy::bindShared(t); });

constexpr ShootingEnemyRules kRules{
    .threatAtStart = true,
    .fixedShootDistance = 2.0f,
    .chaseLimit = 5.0f,
    .needsDetection = false,
    .runSpeed = 0.1f,
    .turnsWhileRunning = true,
    .loseDistance = 0.0f,
    .playerDeadCrossFade = 0.5f,
    .hitStops = false,
    .collidersFirstAtDeath = true,
};

}  // namespace

// The rules are a compile-time constant, so every instance starts from the same values.
ZombieAI1::ZombieAI1() : ShootingEnemy(kRules) {}
