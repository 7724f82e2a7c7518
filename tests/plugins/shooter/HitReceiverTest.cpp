#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "plugins/shooter/HitReceiver.h"
#include "plugins/shooter/PlayerController.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(HitReceiver, AppliesTheAttackToTheNearestPlayerControllerAtOrAboveIt) {
    test::TestWorld w;
    auto& outer = w.object("outer");
    auto& outerPlayer = outer.addComponent<shooter::PlayerController>();
    auto& character = w.object("character", &outer);
    auto& player = character.addComponent<shooter::PlayerController>();
    auto& arm = w.object("arm", &character);
    auto& hand = w.object("hand", &arm);
    auto& onHand = hand.addComponent<shooter::HitReceiver>();
    auto& onCharacter = character.addComponent<shooter::HitReceiver>();

    onHand.receiveAttack({30, "bullet", {}});
    EXPECT_EQ(player.currentHealth, 70.0f);
    EXPECT_EQ(outerPlayer.currentHealth, 100.0f) << "only the nearest controller is hit";
    EXPECT_EQ(player.hitReactions(), 1);

    onCharacter.receiveAttack({20, "bullet", {}});
    EXPECT_EQ(player.currentHealth, 50.0f);
}

TEST(HitReceiver, WithoutAPlayerControllerTheAttackIsLost) {
    test::TestWorld w;
    auto& crate = w.object("crate");
    auto& receiver = crate.addComponent<shooter::HitReceiver>();
    receiver.receiveAttack({30, "bullet", {}});
    EXPECT_EQ(w.log().errorCount(), 0u);
    EXPECT_TRUE(w.log().lines().empty());
}

}  // namespace
