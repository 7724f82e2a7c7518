#include <string>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/scene/ResourceStore.h"
#include "tests/game/enemies/ArmedEnemyFixture.h"

namespace {

// Scenes bind the armed enemies' clips to their brains by operation name: a misspelt name would
// only show as a blow that never lands or a bullet never fired.
TEST(EnemyTemplates, EveryClipEventOfTheContentsEnemiesNamesAnOperationOfTheirObject) {
    test::TestWorld w;
    test::ArmedEnemyFixture level(w);
    for (const char* name : {"ShootingAI", "ZombieAI1", "NewEnemyAi"}) {
        SCOPED_TRACE(name);
        engine::GameObject* source = w.world.service<engine::ResourceStore>().load(name);
        ASSERT_NE(source, nullptr);
        const auto* animator = source->getComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        int events = 0;
        for (const engine::AnimatorState& state : animator->states) {
            for (const engine::AnimatorEvent& event : state.events) {
                bool bound = false;
                for (engine::Component* component : source->getComponents<engine::Component>()) {
                    const engine::Operation* op = component->type().operation(event.operation);
                    bound = bound || (op && op->argument == engine::ArgKind::None);
                }
                EXPECT_TRUE(bound) << state.name << " calls " << event.operation;
                ++events;
            }
        }
        EXPECT_GT(events, 0);
    }
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
