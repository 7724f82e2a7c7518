/*
 * Picks up ammunition for a player and follows the counts in the player's ammunition list. The
 * pickup looks for the player once, one second after start-up, so a test first lets that second
 * pass and then presses the pick button. A pick with a known player finds the ammunition manager,
 * adds the amount to one entry and has the weapon manager recount its total. Without a player, or
 * without an ammunition manager on it, the pick changes nothing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/weapons/AmmoCollect.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/support/TestWorld.h"

namespace {

// A player holding a rifle, carrying two rifle entries, one "rifle" entry and a shotgun entry,
// and a pickup that has just been placed.
struct Pickup : ::testing::Test {
    Pickup() {
        player.setTag("Player");
        ammo.ammo = {{"Rifle", 1, 10}, {"rifle", 2, 20}, {"Rifle", 3, 30}, {"ShotGun", 4, 5}};
        auto& rifle = w.object("rifle", &player).addComponent<shooter::Weapon>();
        rifle.weaponName = "Rifle";
        manager.rightWeapon = &rifle;
    }

    std::vector<int> counts() const {
        std::vector<int> result;
        for (const auto& entry : ammo.ammo) {
            result.push_back(entry.count);
        }
        return result;
    }
    /// Lets the one-second search for the player pass.
    void findPlayer() { w.run(1.05); }

    // The world is declared first because the members below are built from it in declaration
    // order.
    test::TestWorld w;
    engine::GameObject& player = w.object("player");
    shooter::AmmoManager& ammo = player.addComponent<shooter::AmmoManager>();
    shooter::WeaponManager& manager = player.addComponent<shooter::WeaponManager>();
    AmmoCollect& pickup = w.object("ammo box").addComponent<AmmoCollect>();
};

using Counts = std::vector<int>;

TEST_F(Pickup, APickBeforeThePlayerIsKnownDoesNothing) {
    pickup.weaponName = "Rifle";
    pickup.ammoAmount = 15;
    // At 0.9 s the search has not run yet; the 0.15 s further down brings the clock to 1.05 s,
    // just past it.
    w.run(0.9);
    EXPECT_EQ(pickup.Player.get(), nullptr);
    pickup.AmmoPickButton();
    EXPECT_EQ(counts(), (Counts{10, 20, 30, 5}));
    EXPECT_EQ(pickup.ammoManager.get(), nullptr);

    w.run(0.15);
    EXPECT_EQ(pickup.Player.get(), &player) << "found one second after start-up";
    pickup.AmmoPickButton();
    EXPECT_EQ(counts(), (Counts{25, 20, 30, 5}));
    EXPECT_EQ(pickup.ammoManager.get(), &ammo);
}

// Names are compared with case and spaces intact, and the search ends at the first match: 15 for
// "Rifle" turns 10 into 25 and leaves the second "Rifle" entry at 30. The amount is added as it
// is, so -7 on the 5 shotgun rounds gives -2, and two million meets no upper limit.
TEST_F(Pickup, FeedsOnlyTheFirstEntryWhoseNameMatchesExactly) {
    struct Case {
        const char* weaponName;
        int amount;
        Counts after;
    };
    const Case cases[] = {
        {"Rifle", 15, {25, 20, 30, 5}},
        {"rifle", 15, {10, 35, 30, 5}},
        {"RIFLE", 15, {10, 20, 30, 5}},
        {"Rifle ", 15, {10, 20, 30, 5}},
        {"", 15, {10, 20, 30, 5}},
        {"ShotGun", -7, {10, 20, 30, -2}},
        {"ShotGun", 0, {10, 20, 30, 5}},
        {"Shotgun", 9, {10, 20, 30, 5}},
        {"Rifle", 2000000, {2000010, 20, 30, 5}},
    };
    findPlayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.weaponName + "\" " + std::to_string(c.amount));
        // Every case starts from the same list, otherwise the rounds added by one case would show
        // up in the next.
        ammo.ammo = {{"Rifle", 1, 10}, {"rifle", 2, 20}, {"Rifle", 3, 30}, {"ShotGun", 4, 5}};
        pickup.weaponName = c.weaponName;
        pickup.ammoAmount = c.amount;
        pickup.AmmoPickButton();
        EXPECT_EQ(counts(), c.after);
    }
}

TEST_F(Pickup, EveryPickAddsAgainAndHasTheManagerRecount) {
    pickup.weaponName = "Rifle";
    pickup.ammoAmount = 12;
    findPlayer();
    // The first total has to be asked for. It is 10, the count of the first "Rifle" entry alone,
    // not 40 for both.
    manager.updateTotalAmmo();
    ASSERT_EQ(manager.totalAmmo(), 10);
    // The three picks bring the entry and the total to 22, 34 and 46.
    for (int pick = 1; pick <= 3; ++pick) {
        pickup.AmmoPickButton();
        EXPECT_EQ(ammo.ammo[0].count, 10 + 12 * pick);
        EXPECT_EQ(manager.totalAmmo(), 10 + 12 * pick) << "the pick recounts";
    }
    EXPECT_TRUE(pickup.gameObject().activeSelf()) << "hiding the pickup is the scene's business";
    EXPECT_TRUE(pickup.enabled());
}

// The player is inactive when the one search runs. Activating it afterwards does not help, because
// the search is not repeated in the two seconds that follow.
TEST_F(Pickup, APlayerThatIsNotThereAtTheSearchIsNeverKnown) {
    player.setActive(false);
    pickup.weaponName = "Rifle";
    pickup.ammoAmount = 5;
    findPlayer();
    player.setActive(true);
    w.run(2.0);
    pickup.AmmoPickButton();
    EXPECT_EQ(pickup.Player.get(), nullptr);
    EXPECT_EQ(counts(), (Counts{10, 20, 30, 5}));
}

TEST_F(Pickup, APlayerGoneOrWithoutAmmunitionIsQuietlyIgnored) {
    auto& other = w.object("bare player");
    pickup.weaponName = "Rifle";
    pickup.ammoAmount = 5;
    findPlayer();
    // Replaces the player that was found with an object that has no ammunition manager, so the
    // pick has a player but nothing to feed.
    pickup.Player = &other;
    pickup.AmmoPickButton();
    EXPECT_EQ(pickup.ammoManager.get(), nullptr);

    pickup.Player = &player;
    // After the frame the pickup's reference reads as null, so this pick takes the same quiet way
    // out as one made before the search.
    w.world.destroy(player);
    w.frame();
    ASSERT_EQ(pickup.Player.get(), nullptr);
    pickup.AmmoPickButton();
    EXPECT_EQ(pickup.ammoManager.get(), nullptr);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
