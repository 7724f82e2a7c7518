/*
 * Checks what becomes of a zombie's corpse: how it fades and is destroyed, and how it is pushed
 * when it appears. The tests copy a corpse template, step simulated time to chosen moments and
 * read the material value, the rigid body's velocity or whether the reference still holds an
 * object. Push builds on Dissolve for the same clock and fixture.
 */
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/scene/Instantiate.h"
#include "tests/support/ZombieFixture.h"

namespace {

using test::ZombieFixture;

// Reads the corpse's own material and needs a living corpse, so tests check the reference first
// where it may be gone.
float dissolve(const engine::ObjectRef& corpse) {
    return corpse->getComponent<engine::Renderer>()->material()->getFloat("_DissolveAmount");
}

struct Dissolve : ::testing::Test {
    double now() const { return w.world.time().timeSinceStart; }
    // Stops at the first frame at or after the given moment, so it can overshoot by up to a frame.
    // The times in the tests keep a margin around the moments they bracket.
    void runUntil(double seconds) {
        while (now() < seconds) {
            w.frame();
        }
    }
    engine::ObjectRef corpse() { return &engine::instantiate(*f.corpseTemplate); }

    test::TestWorld w;
    ZombieFixture f{w};
};

TEST_F(Dissolve, CorpseStaysWholeTwoSecondsThenFadesOverFiveAndIsDestroyed) {
    const double created = now();
    engine::ObjectRef body = corpse();
    runUntil(created + 1.98);
    EXPECT_EQ(dissolve(body), 1.0f);
    EXPECT_FALSE(body->getComponent<DeadZombie>()->isDead);

    // The value falls by 1/5 a second after the first two seconds: at 4.5 s it is 1 - 2.5 / 5 =
    // 0.5. isDead turns true with the fade, not when the corpse appears.
    runUntil(created + 4.5);
    EXPECT_NEAR(dissolve(body), 0.5f, 0.02f);
    EXPECT_TRUE(body->getComponent<DeadZombie>()->isDead);

    // At 6.85 s the value is about 1 - 4.85 / 5 = 0.03, still above 0.01; it passes below that
    // near 6.95 s, so the corpse is gone by 7.1 s.
    runUntil(created + 6.85);
    ASSERT_TRUE(body);
    EXPECT_GT(dissolve(body), 0.01f);
    runUntil(created + 7.1);
    EXPECT_FALSE(body) << "destroyed once the watched value is below 0.01";
}

TEST_F(Dissolve, TwoCorpsesOfOneTemplateDissolveIndependently) {
    const double first = now();
    engine::ObjectRef early = corpse();
    runUntil(first + 1.0);
    engine::ObjectRef late = corpse();
    runUntil(first + 4.5);
    EXPECT_NEAR(dissolve(early), 0.5f, 0.02f);
    // The later corpse is 3.5 s old here and has faded for 1.5 s: 1 - 1.5 / 5 = 0.7.
    EXPECT_NEAR(dissolve(late), 0.7f, 0.02f);
    runUntil(first + 7.1);
    EXPECT_FALSE(early);
    ASSERT_TRUE(late);
    EXPECT_NEAR(dissolve(late), 0.2f, 0.02f);
    EXPECT_EQ(late->getComponent<engine::Renderer>()->sharedMaterials().size(), 1u);
    runUntil(first + 8.1);
    EXPECT_FALSE(late);
}

TEST_F(Dissolve, SharedMaterialIsNeverChanged) {
    engine::Renderer* bystander = nullptr;
    {
        engine::World::BuildScope scope(w.world);
        bystander = &w.object("bystander").addComponent<engine::Renderer>();
        // Both renderers now start from the same materials, so a fade written to the shared one
        // would show on the bystander.
        bystander->sceneMaterials =
            f.corpseTemplate->getComponent<engine::Renderer>()->sceneMaterials;
    }
    engine::ObjectRef body = corpse();
    runUntil(now() + 4.5);
    EXPECT_LT(dissolve(body), 0.6f);
    ASSERT_NE(bystander->sharedMaterial(), nullptr);
    EXPECT_EQ(bystander->sharedMaterial()->getFloat("_DissolveAmount"), 1.0f);
}

TEST_F(Dissolve, StartValueAtOrBelowTheThreshold) {
    struct Case {
        float start;
        bool destroyed;
    };
    for (const Case c : {Case{0.005f, true}, Case{0.01f, false}}) {
        SCOPED_TRACE(c.start);
        test::TestWorld world;
        ZombieFixture level(world);
        engine::ObjectRef body = &engine::instantiate(*level.corpseTemplate);
        // The value is set before the first frame, so the corpse goes through its whole wait with
        // it. Only a value strictly below 0.01 leads to destruction, and 0.01 itself must also
        // fail to start the fade.
        body->getComponent<engine::Renderer>()->material()->setFloat("_DissolveAmount", c.start);
        world.run(2.1);
        EXPECT_EQ(!body, c.destroyed);
        world.run(10.0);
        EXPECT_EQ(!body, c.destroyed) << "exactly 0.01 neither dissolves nor goes";
        if (body) {
            EXPECT_EQ(body->getComponent<DeadZombie>()->timer, 0.0f);
        }
    }
}

// --- the push ---------------------------------------------------------------------------------

struct Push : Dissolve {
    engine::RigidBody& body(const engine::ObjectRef& corpse) {
        return *corpse->getComponent<engine::RigidBody>();
    }
};

TEST_F(Push, CorpseIsPushedAlongThePlayersFacingNotAwayFromThePlayer) {
    f.playerObject->transform().setPosition({5.0f, 0.0f, 0.0f});
    // The player stands at x = 5 and faces along +X, so a push away from the player would send a
    // corpse near the origin towards -X instead.
    f.playerObject->transform().setRotation(engine::fromEulerDegrees({0.0f, 90.0f, 0.0f}));
    ASSERT_NEAR(f.playerObject->transform().forward().x, 1.0f, 1e-5f);
    engine::ObjectRef dead = corpse();
    // Three frames of 1/60 s make 0.05 s, enough for a physics step of 0.02 s to turn the force
    // into velocity.
    w.frames(3);
    // 50 N on 1 kg over one physics step of 0.02 s.
    const engine::Vec3 v = body(dead).velocity();
    EXPECT_NEAR(v.x, 1.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_EQ(dead->getComponent<zombieRagdoll>()->amPlayer.get(),
              f.playerObject->getComponent<IAmPlayer>());
}

TEST_F(Push, NoPlayerMarkerNoPush) {
    // Only the marker component goes and the player object stays, so it is the marker that the
    // push depends on. The frame after it lets the removal take effect before the corpse appears.
    w.world.destroy(*f.playerObject->getComponent<IAmPlayer>());
    w.frame();
    engine::ObjectRef dead = corpse();
    w.frames(3);
    EXPECT_EQ(body(dead).velocity(), (engine::Vec3{0.0f}));
}

TEST_F(Push, BossCorpseIsNotPushedAndGoesSixSecondsAfterItAppears) {
    const double created = now();
    engine::ObjectRef boss = &engine::instantiate(*f.bossCorpseTemplate);
    w.frames(3);
    EXPECT_EQ(body(boss).velocity(), (engine::Vec3{0.0f}));
    // The two checks bracket six seconds, a shorter life than the ordinary corpse's two seconds of
    // waiting and nearly five of fading.
    runUntil(created + 5.9);
    EXPECT_TRUE(boss);
    runUntil(created + 6.1);
    EXPECT_FALSE(boss);
}

}  // namespace
