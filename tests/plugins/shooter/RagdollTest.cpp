/*
 * Switches a small character between transform-driven and physics-driven bodies and checks which
 * rigid bodies the switch reaches. Running frames afterwards shows the effect: the character falls
 * while physics drives it and holds its height once switched back.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "plugins/shooter/Ragdoll.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Ragdoll, SwitchesEveryBodyOfTheCharacterInactiveOnesIncluded) {
    test::TestWorld w;
    auto& character = w.object("character");
    character.transform().setPosition({0.0f, 5.0f, 0.0f});
    auto& ragdoll = character.addComponent<shooter::Ragdoll>();
    auto& own = character.addComponent<engine::RigidBody>();
    auto& spine = w.object("spine", &character);
    auto& spineBody = spine.addComponent<engine::RigidBody>();
    auto& arm = w.object("arm", &spine);
    auto& armBody = arm.addComponent<engine::RigidBody>();
    // The arm is both a grandchild and inactive, so reaching it takes a search of the whole tree
    // that does not skip inactive objects.
    arm.setActive(false);
    auto& bystander = w.object("bystander").addComponent<engine::RigidBody>();
    // Starting from true gives every later false one possible cause, the switch.
    for (engine::RigidBody* body : {&own, &spineBody, &armBody, &bystander}) {
        body->isKinematic = true;
    }

    ragdoll.setPhysicsDriven(true);
    EXPECT_TRUE(ragdoll.physicsDriven());
    EXPECT_FALSE(own.isKinematic);
    EXPECT_FALSE(spineBody.isKinematic);
    EXPECT_FALSE(armBody.isKinematic);
    EXPECT_TRUE(bystander.isKinematic);

    w.frames(30);
    EXPECT_LT(character.transform().position().y, 4.5f) << "a physics-driven body falls";

    ragdoll.setPhysicsDriven(false);
    EXPECT_TRUE(own.isKinematic);
    EXPECT_TRUE(armBody.isKinematic);
    // The height is read after the switch back, and the exact comparison holds because a kinematic
    // body must not move at all.
    const float y = character.transform().position().y;
    w.frames(30);
    EXPECT_EQ(character.transform().position().y, y) << "kinematic bodies follow their transform";
}

}  // namespace
