/*
 * Covers one weapon from trigger to effect: what a ray hits, how pellets spread, when the
 * magazine, fire rate or reload refuses a shot, and how a launcher sends off a copy of its rocket.
 * The rig holds a shooter, its arm, a weapon and a distant probe that records attacks. The
 * fixtures extend it with plates for pellets or a rocket template. Tables of cases build a new rig
 * for each row, so no ammunition, time or hits carry over. Tests that depend on time run the
 * world's clock between shots.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "plugins/shooter/Explosive.h"
#include "plugins/shooter/HitReceiver.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Rocket.h"
#include "plugins/shooter/Weapon.h"
#include "tests/plugins/shooter/ShooterProbes.h"

namespace {

using engine::Vec3;

constexpr Vec3 kEye{0.0f, 1.5f, 0.0f};
constexpr Vec3 kAhead{0.0f, 0.0f, 1.0f};

// A shooter at the origin holding a weapon, its own arm collider just in front of its eyes, and
// a target 10 m ahead at eye height.
struct WeaponRig : test::ShotRange {
    WeaponRig() {
        // The arm spans z 0.45 to 0.75 on the line of aim, so each shot from the eyes also checks
        // that the shooter's own colliders are passed through.
        box(arm, Vec3(0.3f));
        weapon.weaponName = "HandGun";
        weapon.damage = {25, "bullet", {}};
        // Zero means no limit, which lets tests fire again without running the clock.
        weapon.fireRate = 0.0f;
    }

    engine::GameObject& shooter = at("shooter", Vec3(0.0f));
    engine::GameObject& arm = at("arm", Vec3(0.0f, 1.5f, 0.6f), &shooter);
    shooter::Weapon& weapon =
        at("weapon", Vec3(0.2f, 1.2f, 0.3f), &shooter).addComponent<shooter::Weapon>();
    // The box is 2 m deep, so its near face is at z 9, which is the distance that counts for
    // range.
    test::HitProbe& target = receiver("target", Vec3(0.0f, 1.5f, 10.0f), Vec3(2.0f));
};

struct Shots : ::testing::Test, WeaponRig {};

// --- rays --------------------------------------------------------------------------------------

TEST_F(Shots, AShotDeliversTheWeaponsDamageToTheReceiverItHits) {
    ASSERT_TRUE(weapon.fire(kEye, kAhead));
    ASSERT_EQ(target.attacks.size(), 1u);
    EXPECT_EQ(target.attacks[0].damageValue, 25);
    EXPECT_EQ(target.attacks[0].damageType, "bullet");
    EXPECT_EQ(target.attacks[0].sender.get(), &shooter) << "the shooter sends the attack";
    // The magazine holds 12 unless a test changes it, so one shot leaves 11.
    EXPECT_EQ(weapon.ammoInMagazine, 11);
}

TEST_F(Shots, TheFrameworksOwnReceiverTakesTheHealthOfItsCharacter) {
    auto& character = at("character", Vec3(3.0f, 0.0f, 5.0f));
    auto& health = character.addComponent<shooter::PlayerController>();
    // Positions given to at() are world positions even for a child, so the head is where the shot
    // below is aimed, 1.5 m above the floor.
    auto& head = at("head", Vec3(3.0f, 1.5f, 5.0f), &character);
    box(head, Vec3(0.5f));
    head.addComponent<shooter::HitReceiver>();
    ASSERT_TRUE(weapon.fire(kEye, Vec3(3.0f, 0.0f, 5.0f)));
    // The receiver on the head passes the 25 on to the health of the character above it, from 100
    // to 75.
    EXPECT_FLOAT_EQ(health.currentHealth, 75.0f);
    EXPECT_EQ(target.attacks.size(), 0u);
}

// Each row adds something to the same scene and states whether the target behind it is still hit.
// A shot goes to the nearest solid collider that is not part of the shooter, so a blocked shot
// still counts as fired.
TEST(ShotPaths, WhatLiesOnTheRayDecidesWhoIsHit) {
    struct Case {
        const char* what;
        std::function<void(WeaponRig&)> place;
        int targetHits;
    };
    const Case cases[] = {
        {"nothing in between", [](WeaponRig&) {}, 1},
        {"a wall in between stops the shot",
         [](WeaponRig& r) { r.box(r.at("wall", Vec3(0.0f, 1.5f, 5.0f)), Vec3(3.0f, 3.0f, 0.2f)); },
         0},
        {"a trigger volume in between lets it through",
         [](WeaponRig& r) { r.box(r.at("zone", Vec3(0.0f, 1.5f, 5.0f)), Vec3(3.0f), true); }, 1},
        {"a nearer receiver takes it",
         [](WeaponRig& r) { r.receiver("nearer", Vec3(0.0f, 1.5f, 4.0f), Vec3(0.5f)); }, 0},
        {"another character's arm blocks it",
         [](WeaponRig& r) {
             auto& other = r.at("other", Vec3(0.0f, 0.0f, 3.0f));
             r.box(r.at("other arm", Vec3(0.0f, 1.5f, 3.0f), &other), Vec3(0.5f));
         },
         0},
        {"the shooter's own parts never do",
         [](WeaponRig& r) {
             // The shield hangs below the arm, two levels under the shooter, which shows that the
             // whole tree is exempt and not just direct children.
             r.box(r.at("shield", Vec3(0.0f, 1.5f, 1.5f), &r.arm), Vec3(1.0f));
             // A 2 m box on the weapon itself encloses the eyes, so the shot starts inside one of
             // the shooter's colliders.
             r.box(r.weapon.gameObject(), Vec3(2.0f));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeaponRig r;
        c.place(r);
        ASSERT_TRUE(r.weapon.fire(kEye, kAhead));
        EXPECT_EQ(static_cast<int>(r.target.attacks.size()), c.targetHits);
    }
}

TEST_F(Shots, AnExplicitShooterIsPassedThroughInsteadOfTheWeaponsRoot) {
    auto& mount = at("mount", Vec3(0.0f, 1.5f, 2.0f));
    box(mount, Vec3(1.0f));
    // Naming the mount as shooter replaces the weapon's root, so the arm is now a stranger's and
    // stops the ray at z 0.45.
    ASSERT_TRUE(weapon.fire(kEye, kAhead, &mount));
    EXPECT_EQ(target.attacks.size(), 0u) << "the arm is not the mount's";
    // This shot starts at z 1, beyond the arm, and has only the mount's box, z 1.5 to 2.5, to pass
    // through before the target.
    ASSERT_TRUE(weapon.fire(Vec3(0.0f, 1.5f, 1.0f), kAhead, &mount));
    ASSERT_EQ(target.attacks.size(), 1u);
    EXPECT_EQ(target.attacks[0].sender.get(), &mount);
}

TEST_F(Shots, ATargetBeyondTheRangeIsNotHit) {
    // The target's face is 9 m away: 8 falls short, and 9.5 is enough although the centre is at
    // 10.
    weapon.range = 8.0f;
    ASSERT_TRUE(weapon.fire(kEye, kAhead)) << "a miss is still a shot";
    EXPECT_EQ(target.attacks.size(), 0u);
    weapon.range = 9.5f;
    ASSERT_TRUE(weapon.fire(kEye, kAhead));
    EXPECT_EQ(target.attacks.size(), 1u);
}

TEST_F(Shots, AZeroDirectionFiresNothing) {
    EXPECT_FALSE(weapon.fire(kEye, Vec3(0.0f)));
    // A refused shot costs no round.
    EXPECT_EQ(weapon.ammoInMagazine, 12);
}

TEST_F(Shots, TheDirectionNeedNotBeUnitLength) {
    // If the length counted, this ray would reach only a hundredth as far.
    ASSERT_TRUE(weapon.fire(kEye, Vec3(0.0f, 0.0f, 0.01f)));
    EXPECT_EQ(target.attacks.size(), 1u);
}

// --- pellets -----------------------------------------------------------------------------------

// A 10 degree cone 10 m away has a radius of 1.76 m: the inner plate (half-size 0.9) takes the
// middle of the pattern, the backstop (half-size 1.8) all the rest.
struct PelletRig : WeaponRig {
    PelletRig() {
        weapon.pellets = 8;
        weapon.damage = {12, "pellet", {}};
        // Large enough that twenty shots in a row never run into an empty magazine.
        weapon.magazineSize = weapon.ammoInMagazine = 1000;
        // At its usual place the target's face, at z 9, would catch pellets meant for the
        // backstop, so it moves behind both plates.
        target.gameObject().transform().setPosition(Vec3(0.0f, 1.5f, 30.0f));
    }
    // Returns how many pellets were sent, for comparison with the hits: 20 shots of 8 give 160.
    int fire(int shots) {
        for (int i = 0; i < shots; ++i) {
            EXPECT_TRUE(weapon.fire(kEye, kAhead));
        }
        return shots * weapon.pellets;
    }
    test::HitProbe& inner = receiver("inner", Vec3(0.0f, 1.5f, 9.0f), Vec3(1.8f, 1.8f, 0.1f));
    test::HitProbe& backstop =
        receiver("backstop", Vec3(0.0f, 1.5f, 10.0f), Vec3(3.6f, 3.6f, 0.1f));
};

TEST(Pellets, EveryPelletOfAShotDeliversTheDamage) {
    PelletRig r;
    r.fire(1);
    EXPECT_EQ(r.inner.attacks.size(), 8u) << "no spread: all on the aim";
    EXPECT_EQ(r.inner.total(), 8 * 12);
    // Eight attacks arrive for one round spent, 1000 to 999.
    EXPECT_EQ(r.weapon.ammoInMagazine, 999) << "one round per shot, not per pellet";
}

TEST(Pellets, PelletsSpreadWithinTheConeAndNoFurther) {
    PelletRig r;
    r.weapon.spreadDegrees = 10.0f;
    const int pellets = r.fire(20);
    const int inner = static_cast<int>(r.inner.attacks.size());
    const int outer = static_cast<int>(r.backstop.attacks.size());
    // Each pellet is counted by exactly one plate, so the sum equals the number sent only if none
    // left the cone. At 10 m the cone's 1.76 m radius just fits the backstop's 1.8.
    EXPECT_EQ(inner + outer, pellets) << "every pellet within 10 degrees of the aim";
    // Loose bounds, more than 40 outside and more than 20 inside out of 160, so the test does not
    // depend on an exact pattern.
    EXPECT_GT(outer, pellets / 4) << "the pattern spreads";
    EXPECT_GT(inner, pellets / 8) << "and still fills the middle";
}

TEST(Pellets, AWiderSpreadMissesTheBackstop) {
    PelletRig r;
    // At 40 degrees the cone is about 8.4 m in radius at 10 m, far wider than the backstop, so
    // some pellets must miss both plates.
    r.weapon.spreadDegrees = 40.0f;
    const int pellets = r.fire(20);
    EXPECT_LT(r.inner.attacks.size() + r.backstop.attacks.size(), static_cast<size_t>(pellets));
}

TEST(Pellets, BelowOnePelletCountsAsOne) {
    for (int pellets : {0, -3}) {
        SCOPED_TRACE(pellets);
        PelletRig r;
        r.weapon.pellets = pellets;
        // The weapon is fired directly because the rig's fire() would multiply by the zero or
        // negative pellet count.
        ASSERT_TRUE(r.weapon.fire(kEye, kAhead));
        EXPECT_EQ(r.inner.attacks.size(), 1u);
    }
}

// --- magazine, rate and reload -----------------------------------------------------------------

TEST_F(Shots, TheMagazineEmptiesOneRoundPerShot) {
    weapon.magazineSize = weapon.ammoInMagazine = 3;
    for (int left : {2, 1, 0}) {
        ASSERT_TRUE(weapon.fire(kEye, kAhead));
        EXPECT_EQ(weapon.ammoInMagazine, left);
    }
    EXPECT_FALSE(weapon.fire(kEye, kAhead));
    EXPECT_EQ(weapon.ammoInMagazine, 0);
    EXPECT_EQ(target.attacks.size(), 3u) << "an empty magazine delivers nothing";
}

TEST(FireRate, ShotsComeNoFasterThanTheRate) {
    struct Case {
        float rate;
        double waitSeconds;
        bool secondShot;
    };
    // A rate of 4 per second means a gap of 0.25 s, and 0.5 means 2 s. The waits lie a little to
    // either side of the gap, since time advances in whole frames, and a rate of 0 allows a second
    // shot at once.
    const Case cases[] = {
        {4.0f, 0.0, false}, {4.0f, 0.2, false}, {4.0f, 0.27, true},
        {0.5f, 1.9, false}, {0.5f, 2.05, true}, {0.0f, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/s after " << c.waitSeconds << " s");
        WeaponRig r;
        r.weapon.fireRate = c.rate;
        r.w.frame();
        ASSERT_TRUE(r.weapon.fire(kEye, kAhead));
        r.w.run(c.waitSeconds);
        EXPECT_EQ(r.weapon.fire(kEye, kAhead), c.secondShot);
        // Two shots leave 10 of 12; a shot refused for coming too soon leaves 11.
        EXPECT_EQ(r.weapon.ammoInMagazine, c.secondShot ? 10 : 11);
    }
}

TEST_F(Shots, TheRateCountsScaledTime) {
    weapon.fireRate = 2.0f;
    w.frame();
    ASSERT_TRUE(weapon.fire(kEye, kAhead));
    w.world.setTimeScale(0.0f);
    // Five seconds pass with time stopped and add nothing to the 0.5 s gap. The 0.55 s of normal
    // time below is what allows the next shot.
    w.run(5.0);
    EXPECT_FALSE(weapon.fire(kEye, kAhead));
    w.world.setTimeScale(1.0f);
    w.run(0.55);
    EXPECT_TRUE(weapon.fire(kEye, kAhead));
}

TEST(Reload, TakesWhatTheMagazineLacksAndMakesItAvailableAfterTheReloadTime) {
    struct Case {
        int inMagazine;
        int available;
        int taken;
    };
    // The number taken is the smaller of what the magazine of 12 lacks and what is available,
    // never below zero: 3 in and 100 available takes 9, 3 in and 5 available takes 5, and -4
    // available takes none.
    const Case cases[] = {{3, 100, 9}, {3, 5, 5}, {0, 12, 12}, {12, 100, 0}, {3, 0, 0}, {3, -4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inMagazine << " in, " << c.available << " available");
        WeaponRig r;
        r.weapon.reloadSeconds = 1.0f;
        r.weapon.ammoInMagazine = c.inMagazine;
        r.w.frame();
        EXPECT_EQ(r.weapon.reload(c.available), c.taken);
        EXPECT_EQ(r.weapon.isReloading(), c.taken > 0);
        // With nothing taken no reload starts, so the timing checks below do not apply.
        if (c.taken == 0) {
            continue;
        }
        EXPECT_EQ(r.weapon.reload(100), 0) << "one reload at a time";
        EXPECT_FALSE(r.weapon.fire(kEye, kAhead)) << "no shots while reloading";
        // The rounds are promised but not yet loaded; the count changes only when the reload ends.
        EXPECT_EQ(r.weapon.ammoInMagazine, c.inMagazine);
        // The two waits, 0.9 s and then 0.15 s, bracket the end of the 1 s reload.
        r.w.run(0.9);
        EXPECT_TRUE(r.weapon.isReloading());
        r.w.run(0.15);
        EXPECT_FALSE(r.weapon.isReloading());
        EXPECT_EQ(r.weapon.ammoInMagazine, c.inMagazine + c.taken);
        EXPECT_TRUE(r.weapon.fire(kEye, kAhead));
    }
}

TEST_F(Shots, AReloadStandsStillWhileTheGameIsFrozen) {
    weapon.ammoInMagazine = 0;
    weapon.reloadSeconds = 1.0f;
    w.frame();
    // All 12 missing rounds are taken up front, but with time frozen they never reach the
    // magazine.
    ASSERT_EQ(weapon.reload(50), 12);
    w.world.setTimeScale(0.0f);
    w.run(3.0);
    EXPECT_TRUE(weapon.isReloading());
    EXPECT_EQ(weapon.ammoInMagazine, 0);
}

// --- rockets -----------------------------------------------------------------------------------

struct Launcher : ::testing::Test, WeaponRig {
    Launcher() {
        weapon.isRocketLauncher = true;
        weapon.damage = {100, "rocket", {}};
        weapon.magazineSize = weapon.ammoInMagazine = 1;
        rocket.addComponent<shooter::Rocket>().speed = 20.0f;
        rocket.addComponent<shooter::Explosive>();
        // Marked only once its components are in place, so that copies have both the rocket and
        // the explosive.
        w.world.markTemplate(rocket);
        weapon.rocketTemplate = &rocket;
    }
    // Finds the copy that a shot put into the world. The template carries a rocket component too
    // and must be skipped, and the result is null when nothing was launched. The world owns the
    // object.
    engine::GameObject* flying() const {
        for (const auto& object : w.world.objects()) {
            if (object && !object->isTemplate() && object->getComponent<shooter::Rocket>()) {
                return object.get();
            }
        }
        return nullptr;
    }
    engine::GameObject& rocket = at("rocket", Vec3(0.0f));
};

TEST_F(Launcher, ARocketLeavesFromTheOriginFacingTheAim) {
    const Vec3 aim = glm::normalize(Vec3(1.0f, 0.0f, 1.0f));
    // The aim is passed at three times unit length, while the copy's forward is compared with the
    // unit vector, so length must not affect the heading.
    ASSERT_TRUE(weapon.fire(kEye, aim * 3.0f));
    engine::GameObject* copy = flying();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &rocket);
    EXPECT_TRUE(copy->activeInHierarchy());
    // No frame has run since the shot, so the copy is still exactly where it was launched.
    EXPECT_NEAR(glm::distance(copy->transform().position(), kEye), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(copy->transform().forward(), aim), 1.0f, 1e-5f);
    EXPECT_EQ(copy->getComponent<shooter::Rocket>()->launcher.get(), &shooter);
    // The template's explosive was given no damage, so these values must have been written to the
    // copy when it was fired.
    const auto& blast = copy->getComponent<shooter::Explosive>()->damage;
    EXPECT_EQ(blast.damageValue, 100) << "the blast carries the launcher's damage";
    EXPECT_EQ(blast.damageType, "rocket");
    EXPECT_EQ(blast.sender.get(), &shooter);
    EXPECT_EQ(target.attacks.size(), 0u) << "no ray is cast";
    EXPECT_EQ(weapon.ammoInMagazine, 0);
    EXPECT_FALSE(weapon.fire(kEye, aim));
}

TEST_F(Launcher, WithoutARocketTemplateNothingLeaves) {
    weapon.rocketTemplate = nullptr;
    EXPECT_FALSE(weapon.fire(kEye, kAhead));
    // The refusal comes before a round is spent, and the log tells why nothing left.
    EXPECT_EQ(weapon.ammoInMagazine, 1);
    EXPECT_TRUE(w.log().contains("no rocket template"));
}

}  // namespace
