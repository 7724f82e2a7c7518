/*
 * Checks that the aim axes turn the player, that fire and reload act on the held weapon, and that
 * freezing, death or taken controls stop this. The fixture adds a player with a gun to the shared
 * shot range and puts one target north and one east, so the target that was hit tells which way a
 * shot went. Tests set axes and buttons on the Input service, run frames, then read the facing,
 * the hits and the ammunition. Two of them add PlayerMovement to see walking and aiming together.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/PlayerAim.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/PlayerMovement.h"
#include "plugins/shooter/ShooterInput.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/plugins/shooter/ShooterProbes.h"

namespace {

using engine::Vec3;

// A player at the origin facing north with a hand gun (3 shots a second) and targets 10 m north
// and 10 m east at eye height.
struct Aim : ::testing::Test, test::ShotRange {
    Aim() {
        // The flag is static and outlives a test, so it is cleared here; otherwise a true left by
        // an earlier test could satisfy the check that firing sets it.
        shooter::WeaponManager::shoot = false;
        gun.weaponName = "HandGun";
        gun.fireRate = 3.0f;
        gun.magazineSize = gun.ammoInMagazine = 100;
        ammo.ammo = {{"HandGun", 1, 50}};
        manager.rightWeapon = &gun;
        w.frame();
    }

    engine::Input& input() { return w.world.service<engine::Input>(); }
    // Positive x aims east along +X, and positive z aims north along +Z.
    void aim(float x, float z) {
        input().setAxis("AimX", x);
        input().setAxis("AimZ", z);
    }
    // For unit vectors the dot product is 1 when the player faces exactly that way and 0 when it
    // faces at a right angle to it.
    float facing(Vec3 direction) const { return glm::dot(player.transform().forward(), direction); }

    engine::GameObject& player = at("player", Vec3(0.0f));
    shooter::PlayerController& health = player.addComponent<shooter::PlayerController>();
    shooter::WeaponManager& manager = player.addComponent<shooter::WeaponManager>();
    shooter::AmmoManager& ammo = player.addComponent<shooter::AmmoManager>();
    shooter::PlayerAim& aiming = player.addComponent<shooter::PlayerAim>();
    // The gun is a child of the player, so `player` has to be declared first.
    shooter::Weapon& gun = at("gun", Vec3(0.0f), &player).addComponent<shooter::Weapon>();
    test::HitProbe& north = receiver("north", Vec3(0.0f, 1.5f, 10.0f), Vec3(2.0f));
    test::HitProbe& east = receiver("east", Vec3(10.0f, 1.5f, 0.0f), Vec3(2.0f));
};

TEST_F(Aim, TheAimAxesTurnTheCharacterAndTheShotsFollow) {
    // Half deflection still turns the player all the way: the aim gives a direction, not a speed.
    // The shot in the same frame hits east, so the turn has to come before the firing.
    aim(0.5f, 0.0f);
    input().pressButton("Fire");
    w.frame();
    EXPECT_NEAR(facing(Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f) << "faces the aim at once";
    EXPECT_EQ(east.attacks.size(), 1u);
    EXPECT_EQ(north.attacks.size(), 0u);
    EXPECT_TRUE(shooter::WeaponManager::shoot);
}

TEST_F(Aim, AZeroAimKeepsTheFacing) {
    aim(1.0f, 0.0f);
    w.frame();
    aim(0.0f, 0.0f);
    // A second with centred axes would show any drift back to the north before the shot is fired.
    w.run(1.0);
    input().pressButton("Fire");
    w.frame();
    EXPECT_NEAR(facing(Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
    EXPECT_EQ(east.attacks.size(), 1u);
}

TEST_F(Aim, HoldingFireShootsAtTheWeaponsRate) {
    input().setButton("Fire", true);
    // At 3 shots a second the fourth is due at 1 s, and these frames end before that. The magazine
    // goes from 100 to 97.
    w.frames(50);
    EXPECT_EQ(north.attacks.size(), 3u) << "at 0, 1/3 and 2/3 s";
    input().setButton("Fire", false);
    w.frames(60);
    EXPECT_EQ(north.attacks.size(), 3u);
    EXPECT_EQ(gun.ammoInMagazine, 97);
}

TEST_F(Aim, NoAimingOrFiringWhileFrozenOrDead) {
    struct Case {
        const char* what;
        void (*set)(Aim&);
    };
    // The cases share one fixture, and the player's health is not restored, so the dead case has
    // to come last.
    const Case cases[] = {
        {"frozen", [](Aim& a) { a.w.world.setTimeScale(0.0f); }},
        {"dead", [](Aim& a) { a.health.setHealth(0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(*this);
        aim(1.0f, 0.0f);
        input().setButton("Fire", true);
        w.frames(30);
        EXPECT_NEAR(facing(Vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-5f);
        EXPECT_EQ(east.attacks.size() + north.attacks.size(), 0u);
        input().setButton("Fire", false);
        // Time runs again for the next case, so that death alone is what holds the player there.
        w.world.setTimeScale(1.0f);
    }
}

TEST_F(Aim, WhileTheControlsAreTakenTheCharacterNeitherWalksNorAimsNorFires) {
    player.addComponent<shooter::PlayerMovement>();
    auto& controls = w.world.service<shooter::ShooterInput>();
    // Taken twice to show that holds are counted: the controls come back after as many returns as
    // there were takes.
    controls.takeControls();
    controls.takeControls();
    input().setAxis("Vertical", 1.0f);
    aim(1.0f, 0.0f);
    // The axes and the button stay held to the end of the test, so walking and firing resume
    // without a new press.
    input().setButton("Fire", true);
    w.frames(30);
    EXPECT_EQ(player.transform().position(), Vec3(0.0f));
    EXPECT_NEAR(facing(Vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-5f);
    EXPECT_EQ(east.attacks.size() + north.attacks.size(), 0u);

    controls.giveBackControls();
    w.frames(30);
    EXPECT_EQ(player.transform().position(), Vec3(0.0f)) << "one taker still holds them";
    controls.giveBackControls();
    w.frames(30);
    EXPECT_GT(player.transform().position().z, 0.0f);
    EXPECT_GT(east.attacks.size(), 0u) << "aims and fires again";
}

TEST_F(Aim, TheReloadButtonReloads) {
    gun.ammoInMagazine = 96;
    input().pressButton("Reload");
    w.frame();
    EXPECT_TRUE(gun.isReloading());
    // The magazine lacks 100 - 96 = 4 rounds, and they leave the reserve as the reload begins: 50
    // - 4 = 46 while the gun is still reloading.
    EXPECT_EQ(ammo.ammo[0].count, 46);
}

TEST_F(Aim, TheAimWinsOverTheWalkingTurn) {
    player.addComponent<shooter::PlayerMovement>();
    input().setAxis("Vertical", 1.0f);
    // Walking north would turn the player north, so facing east shows that the aim is applied
    // last, while the movement keeps its own direction.
    aim(1.0f, 0.0f);
    input().setButton("Fire", true);
    // Five frames are shorter than the third of a second between shots, so one shot is fired and
    // it must already go east.
    w.frames(5);
    EXPECT_NEAR(facing(Vec3(1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
    EXPECT_GT(player.transform().position().z, 0.0f) << "it still walks north";
    EXPECT_EQ(east.attacks.size(), 1u);
    EXPECT_EQ(north.attacks.size(), 0u);
}

}  // namespace
