/*
 * Sends attacks through the relays on a zombie's body parts and checks the health, alert flag,
 * kill count and log lines that follow. Two tests take their zombies from ZombieFixture, while the
 * last builds a player with an arm by hand to cover a relay that has no zombie above it.
 */
#include <gtest/gtest.h>

#include "tests/support/ZombieFixture.h"

namespace {

using test::ZombieFixture;

TEST(ZombieHitRelay, AttackBecomesDamageTimesThePartsMultiplierAndIsLogged) {
    struct Case {
        const char* part;
        int attack;
        int expectedLoss;
    };
    // Hips and Spine cost exactly the attack value, while Head costs three times as much: 25
    // becomes 75 and leaves 25 of 100.
    const Case cases[] = {{"Hips", 25, 25}, {"Spine", 10, 10}, {"Head", 25, 75}, {"Head", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        test::TestWorld w;
        ZombieFixture f(w);
        ZombieFixture::Zombie z = f.zombie({.health = 100});
        auto* relay = z.root->findChild(c.part)->getComponent<ZombieHitRelay>();
        ASSERT_NE(relay, nullptr);

        relay->receiveAttack({c.attack, "bullet", {}});
        EXPECT_EQ(z.ai->CurrentHealth, 100 - c.expectedLoss);
        EXPECT_EQ(w.log().count("receive "), 1u);
        EXPECT_TRUE(z.ai->RunOnShot) << "every hit alerts, even one of 0";
    }
}

TEST(ZombieHitRelay, HeadShotBeyondTheRemainingHealthKillsOnce) {
    test::TestWorld w;
    ZombieFixture f(w);
    ZombieFixture::Zombie z = f.zombie({.health = 60});
    w.frame();
    auto* head = z.head->getComponent<ZombieHitRelay>();
    head->receiveAttack({25, "bullet", {}});
    // Health is not clamped at zero: 60 - 25 * 3 = -15.
    EXPECT_EQ(z.ai->CurrentHealth, -15);
    EXPECT_EQ(GameController::zombieKill, 1);
    head->receiveAttack({25, "bullet", {}});
    EXPECT_EQ(GameController::zombieKill, 1);
    EXPECT_EQ(w.log().count("receive "), 2u) << "the relay logs even when the zombie ignores it";
}

TEST(ZombieHitRelay, WithoutAZombieTheAttackGoesToTheFrameworksHandling) {
    test::TestWorld w;
    auto& character = w.object("character");
    auto& player = character.addComponent<shooter::PlayerController>();
    auto& arm = w.object("arm", &character);
    auto& relay = arm.addComponent<ZombieHitRelay>();
    // If this multiplier were applied, the hit would cost 60 instead of 20 and leave the player
    // with 40.
    relay.headDamage = 3;

    relay.receiveAttack({20, "bullet", {}});
    EXPECT_EQ(player.currentHealth, 80.0f) << "the multiplier belongs to the zombie link";
    EXPECT_EQ(player.hitReactions(), 1);
    EXPECT_EQ(w.log().count("receive "), 1u);
}

}  // namespace
