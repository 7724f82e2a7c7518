/*
 * Checks that the flashlight hangs on the hand while the player aims and on the head otherwise,
 * keeping its local offset. Aiming is driven through the input axis, which the script sees through
 * the PlayerAim on its own object. Other tests cover bones that cannot be a parent and a script
 * with no PlayerAim beside it.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/scripting/FlashLightScript.h"
#include "plugins/shooter/PlayerAim.h"
#include "tests/support/TestWorld.h"

namespace {

struct FlashLightScriptTest : ::testing::Test {
    FlashLightScriptTest() {
        head.transform().setPosition({0, 1.7f, 0});
        hand.transform().setPosition({0.4f, 1.2f, 0.3f});
        light.transform().setPosition({0, 0, 5});
        light.transform().setLocalPosition({0, 0.1f, 0.2f});
        script.flashLight = &light;
        script.headBonePosition = &head;
        script.HandBonePosition = &hand;
    }
    void aim(bool aiming) {
        w.world.service<engine::Input>().setAxis("AimX", aiming ? 1.0f : 0.0f);
    }

    test::TestWorld w;
    // The order of the members matters: the player must exist before the bones created under it,
    // and the components are added to it last.
    engine::GameObject& player = w.object("player");
    engine::GameObject& head = w.object("head", &player);
    engine::GameObject& hand = w.object("hand", &player);
    engine::GameObject& light = w.object("flash light");
    shooter::PlayerAim& input = player.addComponent<shooter::PlayerAim>();
    FlashLightScript& script = player.addComponent<FlashLightScript>();
};

TEST_F(FlashLightScriptTest, TheLightRidesTheHandWhileAimingAndTheHeadOtherwiseWithTheSameOffset) {
    w.frame();
    EXPECT_EQ(script.meleeInputScript.get(), &input);
    const engine::Vec3 offset{0, 0.1f, 0.2f};
    // The sequence goes through both directions of the switch twice, so an offset that drifted
    // with each change of parent would show.
    for (bool aiming : {false, true, false, true}) {
        SCOPED_TRACE(aiming);
        aim(aiming);
        w.frame();
        engine::GameObject& bone = aiming ? hand : head;
        EXPECT_EQ(light.parent(), &bone);
        EXPECT_LT(glm::length(light.transform().localPosition() - offset), 1e-5f);
        // The bones are neither turned nor scaled, so the local offset can simply be added to the
        // bone's world position.
        EXPECT_LT(
            glm::length(light.transform().position() - (bone.transform().position() + offset)),
            1e-4f);
    }
}

TEST_F(FlashLightScriptTest, MakeChildWritesItsLineOnlyWhileAiming) {
    w.frame();
    w.world.callOperation(script, "makeChild", {});
    EXPECT_EQ(w.log().count("ITS TRUE"), 0u);
    // No frame runs between setting the axis and the call, so the aim must be read at the moment
    // of the call.
    aim(true);
    w.world.callOperation(script, "makeChild", {});
    EXPECT_EQ(w.log().count("ITS TRUE"), 1u);
}

TEST_F(FlashLightScriptTest, ABoneInsideTheLightIsNotAParentItCanTake) {
    // The lens is a child of the light, so hanging the light on it would close a loop in the
    // hierarchy. The second half tries the shortest such loop, the light as its own parent.
    auto& lens = w.object("lens", &light);
    script.headBonePosition = &lens;
    w.frames(3);
    EXPECT_EQ(light.parent(), nullptr);
    EXPECT_EQ(lens.parent(), &light);
    script.headBonePosition = &light;
    w.frames(3);
    EXPECT_EQ(light.parent(), nullptr);
}

TEST_F(FlashLightScriptTest, WithoutThePlayersInputNothingMoves) {
    auto& spare = w.object("spare light");
    // This script sits on an object without a PlayerAim, so it finds no input even though the
    // player in the same world has one.
    auto& bystander = w.object("bystander").addComponent<FlashLightScript>();
    bystander.flashLight = &spare;
    bystander.headBonePosition = &head;
    bystander.HandBonePosition = &hand;
    w.frames(3);
    EXPECT_EQ(bystander.meleeInputScript.get(), nullptr);
    EXPECT_EQ(spare.parent(), nullptr);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
