/*
 * Sets off a rocket blast beside a fixture zombie and checks the health and kill count it leaves.
 * One frame runs before the rocket is placed. After that explode() is called directly and the
 * result is read at once, with no frame in between, so the damage has to be complete when the call
 * returns.
 */
#include <gtest/gtest.h>

#include "game/enemies/RocketBlast.h"
#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;
using test::ZombieFixture;

struct Blast {
    // Both radii get the same value, so no point of the sphere lies beyond the inner radius.
    explicit Blast(test::TestWorld& w, Vec3 at, float radius) {
        auto& rocket = w.object("rocket");
        rocket.transform().setPosition(at);
        blast = &rocket.addComponent<RocketBlast>();
        blast->radius = radius;
        blast->innerRadius = radius;
        blast->damage = {100, "explosion", {}};
    }
    RocketBlast* blast;
};

TEST(RocketBlast, ThreeBodyPartsInTheSphereCountOneKill) {
    for (int health : {100, 150, 300}) {
        SCOPED_TRACE(health);
        test::TestWorld w;
        ZombieFixture f(w);
        ZombieFixture::Zombie z = f.zombie({.health = health});
        w.frame();
        Blast rocket(w, z.position() + Vec3{0.0f, 1.3f, 0.3f}, 2.0f);
        rocket.blast->explode();
        // The 100 per tagged part empties a health of 100 at the first part, 150 at the second and
        // 300 at the third. Hits that follow must not count the kill again.
        EXPECT_EQ(GameController::zombieKill, 1);
        EXPECT_LE(z.ai->CurrentHealth, 0);
        EXPECT_EQ(w.log().count("receive "), 3u) << "the framework's attack reaches each part once";
    }
}

TEST(RocketBlast, EachTaggedPartTakesAHundredBeforeTheFrameworksAttack) {
    test::TestWorld w;
    ZombieFixture f(w);
    ZombieFixture::Zombie z = f.zombie({.health = 1000});
    w.frame();
    Blast rocket(w, z.position() + Vec3{0.0f, 1.3f, 0.3f}, 2.0f);
    // With 10 here, the blast's fixed 100 per tagged part and the framework's attack stay
    // distinguishable in the sum.
    rocket.blast->damage.damageValue = 10;
    rocket.blast->explode();
    // Three tagged parts: 3 x 100; then the framework's attack of 10 through each relay, the
    // head's times 3.
    EXPECT_EQ(z.ai->CurrentHealth, 1000 - 300 - (10 + 10 + 30));
    EXPECT_EQ(rocket.blast->explosions(), 1);
}

TEST(RocketBlast, UntaggedPartsGetOnlyTheFrameworksAttack) {
    test::TestWorld w;
    ZombieFixture f(w);
    ZombieFixture::Zombie z = f.zombie({.health = 1000});
    // The head keeps its tag, so one fixed 100 remains: 1000 - 100 - 50 = 850.
    for (auto* part : {z.hips, z.spine}) {
        part->setTag("Untagged");
    }
    w.frame();
    Blast rocket(w, z.position() + Vec3{0.0f, 1.3f, 0.3f}, 2.0f);
    rocket.blast->damage.damageValue = 10;
    rocket.blast->explode();
    EXPECT_EQ(z.ai->CurrentHealth, 1000 - 100 - (10 + 10 + 30));
}

TEST(RocketBlast, ZombieOutsideTheSphereIsUntouched) {
    test::TestWorld w;
    ZombieFixture f(w);
    ZombieFixture::Zombie z = f.zombie({.health = 100});
    w.frame();
    Blast rocket(w, z.position() + Vec3{5.0f, 1.3f, 0.0f}, 2.0f);
    rocket.blast->explode();
    EXPECT_EQ(z.ai->CurrentHealth, 100);
    EXPECT_FALSE(z.ai->RunOnShot);
    EXPECT_EQ(GameController::zombieKill, 0);
}

}  // namespace
