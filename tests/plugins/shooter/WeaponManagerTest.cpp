/*
 * Tests the manager that stands between a player, the weapon in the hand, the carried ammunition
 * and the ammo label. The rig builds that player with two probes as targets, one north and one
 * east, so the probe that records an attack tells where a shot went. Ammunition moves from the
 * carried entries to the magazine through reloads, and the total shown is a stored count that
 * tests refresh on purpose. The static shoot flag outlives a rig, so each rig lowers it first.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/plugins/shooter/ShooterProbes.h"

namespace {

using engine::Vec3;

// A player at the origin facing north (+Z) with its body collider, a rifle in the right hand
// (3 rounds, no rate limit, 1 s reload) and two rifle entries; a small target 10 m north and
// another 10 m east, both at eye height.
struct ManagerRig : test::ShotRange {
    ManagerRig() {
        // The flag is static and nothing in these tests lowers it by itself, so a shot in an
        // earlier test would otherwise still show here.
        shooter::WeaponManager::shoot = false;
        auto& body = player.addComponent<engine::CapsuleCollider>();
        body.radius = 0.4f;
        body.height = 1.8f;
        body.center = Vec3(0.0f, 0.9f, 0.0f);
        rifle.weaponName = "Rifle";
        rifle.damage = {20, "bullet", {}};
        rifle.fireRate = 0.0f;
        rifle.magazineSize = rifle.ammoInMagazine = 3;
        rifle.reloadSeconds = 1.0f;
        // The entry that should be used sits between two decoys: one differs only in case, the
        // other repeats the name. Picking a wrong one shows up as 500 or 999 in place of 50.
        ammo.ammo = {{"rifle", 0, 500}, {"Rifle", 1, 50}, {"Rifle", 2, 999}};
        manager.rightWeapon = &rifle;
        manager.ammoText = &display;
        // One frame runs so that the new components have started before a test uses them.
        w.frame();
    }

    // The members below depend on this order: they are initialised top to bottom, and the manager,
    // ammo and rifle all need the player first.
    engine::GameObject& player = at("player", Vec3(0.0f));
    shooter::WeaponManager& manager = player.addComponent<shooter::WeaponManager>();
    shooter::AmmoManager& ammo = player.addComponent<shooter::AmmoManager>();
    shooter::Weapon& rifle =
        at("rifle", Vec3(0.2f, 1.3f, 0.3f), &player).addComponent<shooter::Weapon>();
    engine::Text& display = at("ammo label", Vec3(0.0f)).addComponent<engine::Text>();
    // Each target spans heights 1.3 to 1.7, so a level shot at 1.5 hits, while one at 0.5, or one
    // raised by 0.6 to 2.1, misses.
    test::HitProbe& north = receiver("north", Vec3(0.0f, 1.5f, 10.0f), Vec3(0.4f));
    test::HitProbe& east = receiver("east", Vec3(10.0f, 1.5f, 0.0f), Vec3(0.4f));
};

struct Manager : ::testing::Test, ManagerRig {};

TEST(ManagerAim, ShotsLeaveFromEyeHeightAlongTheAim) {
    struct Case {
        const char* what;
        std::function<void(ManagerRig&)> set;
        int northHits;
        int eastHits;
    };
    const Case cases[] = {
        {"no aim set: the character's forward", [](ManagerRig&) {}, 1, 0},
        {"aimed east", [](ManagerRig& r) { r.manager.setAimDirection(Vec3(3.0f, 0.0f, 0.0f)); }, 0,
         1},
        {"turned east without an aim",
         [](ManagerRig& r) {
             r.player.transform().setRotation(engine::lookRotation(Vec3(1.0f, 0.0f, 0.0f)));
         },
         0, 1},
        {"aim set back to zero",
         [](ManagerRig& r) {
             r.manager.setAimDirection(Vec3(1.0f, 0.0f, 0.0f));
             // A zero vector withdraws the aim, so the shot follows the character's forward again
             // and hits north.
             r.manager.setAimDirection(Vec3(0.0f));
         },
         1, 0},
        {"eyes too low for the target", [](ManagerRig& r) { r.manager.eyeHeight = 0.5f; }, 0, 0},
        {"standing above the target's line",
         [](ManagerRig& r) { r.player.transform().setPosition(Vec3(0.0f, 0.6f, 0.0f)); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps hits, aim and ammunition from carrying over.
        ManagerRig r;
        c.set(r);
        ASSERT_TRUE(r.manager.fire());
        EXPECT_EQ(static_cast<int>(r.north.attacks.size()), c.northHits);
        EXPECT_EQ(static_cast<int>(r.east.attacks.size()), c.eastHits);
    }
}

TEST_F(Manager, TheShotCarriesTheWeaponsDamageFromThePlayer) {
    ASSERT_TRUE(manager.fire());
    ASSERT_EQ(north.attacks.size(), 1u);
    EXPECT_EQ(north.attacks[0].damageValue, 20);
    EXPECT_EQ(north.attacks[0].sender.get(), &player);
}

TEST(GunshotFlag, RaisedOnlyByShotsThatLeaveWithAmmunition) {
    struct Case {
        const char* what;
        std::function<void(ManagerRig&)> set;
        bool raised;
    };
    const Case cases[] = {
        {"a shot", [](ManagerRig&) {}, true},
        {"an empty magazine", [](ManagerRig& r) { r.rifle.ammoInMagazine = 0; }, false},
        {"an empty hand", [](ManagerRig& r) { r.manager.rightWeapon = nullptr; }, false},
        {"a weapon not yet shown", [](ManagerRig& r) { r.rifle.gameObject().setActive(false); },
         false},
        {"a reload running",
         [](ManagerRig& r) {
             // One round is left in, so it is the running reload that refuses the shot and not an
             // empty magazine.
             r.rifle.ammoInMagazine = 1;
             r.manager.reload();
         },
         false},
        {"a shot before the rate allows",
         [](ManagerRig& r) {
             r.rifle.fireRate = 1.0f;
             r.manager.fire();
             // The first shot raised the flag; lowering it here lets the check see whether the
             // refused second shot raises it again.
             shooter::WeaponManager::shoot = false;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagerRig r;
        c.set(r);
        // One expected value serves both checks, because a shot that leaves and a raised flag must
        // go together.
        EXPECT_EQ(r.manager.fire(), c.raised);
        EXPECT_EQ(shooter::WeaponManager::shoot, c.raised);
    }
}

TEST_F(Manager, TheFlagStaysUpUntilSomeoneLowersIt) {
    manager.fire();
    // The second call is refused, and two seconds pass after it; neither may lower the flag that
    // the first shot raised.
    rifle.ammoInMagazine = 0;
    manager.fire();
    w.run(2.0);
    EXPECT_TRUE(shooter::WeaponManager::shoot);
}

// --- magazine and reload -----------------------------------------------------------------------

TEST_F(Manager, TheShotThatEmptiesTheMagazineStartsAReloadFromTheFirstMatchingEntry) {
    // Stores the carried count of 50 first, since the label shows the stored total.
    manager.updateTotalAmmo();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager.fire());
    }
    EXPECT_EQ(rifle.ammoInMagazine, 0);
    EXPECT_TRUE(rifle.isReloading());
    // The third shot empties the magazine and reserves 3 of the 50 rounds, although they reach the
    // magazine only a second later.
    EXPECT_EQ(ammo.ammo[1].count, 47) << "the three rounds are taken at once";
    EXPECT_EQ(ammo.ammo[0].count, 500) << "names match exactly";
    EXPECT_EQ(ammo.ammo[2].count, 999) << "only the first match is used";
    EXPECT_EQ(manager.totalAmmo(), 47);
    EXPECT_EQ(display.text, "0 / 47");

    EXPECT_FALSE(manager.fire());
    // Slightly more than the 1 s reload, so that frame lengths cannot leave it unfinished.
    w.run(1.05);
    EXPECT_EQ(rifle.ammoInMagazine, 3);
    EXPECT_EQ(display.text, "3 / 47") << "the display catches up when the reload lands";
    EXPECT_TRUE(manager.fire());
    EXPECT_EQ(north.attacks.size(), 4u);
}

TEST_F(Manager, ATryWithAnEmptyMagazineReloads) {
    rifle.ammoInMagazine = 0;
    // No shot leaves, yet the call is not without effect: it starts the reload that takes 3 of 50.
    EXPECT_FALSE(manager.fire());
    EXPECT_TRUE(rifle.isReloading());
    EXPECT_EQ(ammo.ammo[1].count, 47);
}

TEST_F(Manager, WithNothingCarriedTheWeaponStaysEmpty) {
    // Only two rounds are carried for a magazine of three, so the reload takes both and leaves the
    // entry at 0, not below.
    ammo.ammo = {{"rifle", 0, 500}, {"Rifle", 1, 2}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(manager.fire());
    }
    w.run(1.05);
    EXPECT_EQ(rifle.ammoInMagazine, 2) << "only what was carried";
    EXPECT_EQ(ammo.ammo[1].count, 0);
    // These two shots use up the last rounds. The flag is lowered after them so that the next,
    // refused try can be seen to leave it down.
    manager.fire();
    manager.fire();
    shooter::WeaponManager::shoot = false;
    EXPECT_FALSE(manager.fire());
    EXPECT_FALSE(rifle.isReloading());
    EXPECT_FALSE(shooter::WeaponManager::shoot);
    EXPECT_EQ(ammo.ammo[0].count, 500);
}

TEST_F(Manager, ReloadOnRequest) {
    EXPECT_FALSE(manager.reload()) << "the magazine is full";
    // With 1 of 3 rounds in, the reload takes the missing 2, and 50 becomes 48.
    rifle.ammoInMagazine = 1;
    EXPECT_TRUE(manager.reload());
    EXPECT_EQ(ammo.ammo[1].count, 48);
    EXPECT_FALSE(manager.reload()) << "already reloading";
    manager.rightWeapon = nullptr;
    EXPECT_FALSE(manager.reload());
}

// --- the hand and the display ------------------------------------------------------------------

TEST_F(Manager, SetRightWeaponBindsTheObjectsWeaponWithoutARecount) {
    auto& pistolObject = at("pistol", Vec3(0.0f), &player);
    auto& pistol = pistolObject.addComponent<shooter::Weapon>();
    pistol.weaponName = "HandGun";
    pistol.ammoInMagazine = 7;
    manager.updateTotalAmmo();
    // The magazine part of the label follows the new weapon at once, while the carried part keeps
    // the rifle's 50.
    manager.setRightWeapon(pistolObject);
    EXPECT_EQ(manager.rightWeapon.get(), &pistol);
    EXPECT_EQ(display.text, "7 / 50") << "the old count until updateTotalAmmo";
    manager.updateTotalAmmo();
    EXPECT_EQ(display.text, "7 / 0") << "no entry for the hand gun";

    // The stick has no weapon component, so binding it empties the hand and blanks the label.
    manager.setRightWeapon(at("stick", Vec3(0.0f), &player));
    EXPECT_EQ(manager.rightWeapon.get(), nullptr);
    EXPECT_EQ(display.text, "");
}

TEST_F(Manager, UpdateTotalAmmoCountsTheFirstEntryOfTheHeldWeapon) {
    manager.updateTotalAmmo();
    EXPECT_EQ(manager.totalAmmo(), 50);
    // The entry is changed behind the manager's back, and the total stays at 50 until the next
    // recount.
    ammo.ammo[1].count = 5;
    EXPECT_EQ(manager.totalAmmo(), 50) << "a count, not a live view";
    manager.updateTotalAmmo();
    EXPECT_EQ(manager.totalAmmo(), 5);
    // An empty hand has no entry to count, so the recount gives 0 instead of keeping the 5.
    manager.rightWeapon = nullptr;
    manager.updateTotalAmmo();
    EXPECT_EQ(manager.totalAmmo(), 0);
}

}  // namespace
