/*
 * Builds a level from JSON text and plays it, which ties the names used in scene data to the
 * components and operations behind them. The scene is parsed and built into the world, the zombie
 * then attacks on its own through its animator event, and at the end one hit is sent to its head
 * relay.
 */
#include <gtest/gtest.h>

#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "game/enemies/ZombieAI.h"
#include "game/enemies/ZombieHitRelay.h"
#include "plugins/shooter/PlayerController.h"
#include "tests/support/TestWorld.h"

namespace {

// A zombie as a level scene writes it: the brain's settings by name (the mode by name and by
// number), the bite as a struct, a body part with its multiplier, and the attack clip's event.
constexpr const char* kScene = R"({"objects": [
  {"id": "player", "name": "Player", "tag": "Player", "transform": {"position": [0.5, 0, 0]},
   "components": [{"type": "PlayerController"}]},
  {"id": "zombie", "components": [
    {"type": "Animator", "fields": {
      "parameters": [{"name": "isAttack", "kind": "Bool"}],
      "states": [{"name": "Idle"},
                 {"name": "Attack", "loop": true, "events": [{"time": 0.5, "operation": "EndAttack"}]}],
      "transitions": [{"from": "Idle", "to": "Attack", "conditions": [{"parameter": "isAttack"}]}]}},
    {"type": "NavMeshAgent"},
    {"type": "ZombieAI", "fields": {"aiState": "AI", "CurrentHealth": 40, "AttackDistance": 1.0,
      "vDamage": {"damageValue": 25, "damageType": "bite"}}}]},
  {"id": "head", "parent": "zombie", "tag": "Zombie", "components": [
    {"type": "SphereCollider"}, {"type": "ZombieHitRelay", "fields": {"headDamage": 4}}]},
  {"id": "dummy", "components": [{"type": "NavMeshAgent"},
    {"type": "ZombieAI", "fields": {"aiState": 1}}]}
]})";

TEST(ZombieScene, SceneFieldsAndBindingsWorkByName) {
    test::TestWorld w;
    engine::SceneBuilder::build(w.world, engine::SceneFile::parse(kScene, "zombie.json"),
                                w.world.currentScene());
    auto zombies = w.world.findAll<ZombieAI>();
    ASSERT_EQ(zombies.size(), 2u);
    // The checks rely on findAll returning the zombies in scene order, so the full zombie must
    // stay ahead of the dummy in the JSON.
    ZombieAI& zombie = *zombies[0];
    EXPECT_EQ(zombies[1]->aiState, AiState::Dummy);
    EXPECT_EQ(zombie.vDamage.damageValue, 25);

    // The Attack state loops, so a much longer run could land a second bite and miss the exact 100
    // - 25 = 75.
    w.run(1.6);
    auto* player = w.world.findFirst<shooter::PlayerController>();
    EXPECT_EQ(player->currentHealth, 75.0f) << "the attack clip's event landed one bite";

    // The scene's multiplier of 4 turns 10 into 40, exactly the zombie's health. A multiplier of 3
    // would leave 10.
    w.world.find("head")->getComponent<ZombieHitRelay>()->receiveAttack({10, "bullet", {}});
    EXPECT_EQ(zombie.CurrentHealth, 0);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
