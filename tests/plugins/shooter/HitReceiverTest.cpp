#include <vector>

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

/// Keeps the damage values it is handed.
class DamageProbe : public engine::Component {
  public:
    std::vector<int> received;
    void Damage(int damage) { received.push_back(damage); }
};
const engine::Registration<DamageProbe> probeRegistration("HitReceiverTestDamageProbe",
                                                          [](auto& t) {
                                                              t.op("Damage", &DamageProbe::Damage);
                                                          });

TEST(HitReceiver, ForwardsEveryAttacksDamageToTheLinkedOperationInsteadOfAPlayer) {
    test::TestWorld w;
    auto& character = w.object("character");
    auto& player = character.addComponent<shooter::PlayerController>();
    auto& probe = w.object("brain").addComponent<DamageProbe>();
    auto& receiver = character.addComponent<shooter::HitReceiver>();
    receiver.forwardTo = &probe;
    receiver.receiveAttack({30, "bullet", {}});
    receiver.receiveAttack({12, "pellet", {}});
    EXPECT_EQ(probe.received, (std::vector<int>{30, 12}));
    EXPECT_EQ(player.currentHealth, 100.0f) << "the framework's own handling is skipped";

    receiver.forwardOperation = "noSuchOperation";
    receiver.receiveAttack({30, "bullet", {}});
    EXPECT_EQ(w.log().errorCount(), 1u) << "a wrong name is an error in the log, not a crash";
}

}  // namespace
