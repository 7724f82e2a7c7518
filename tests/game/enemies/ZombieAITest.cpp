/*
 * Drives a zombie's brain through patrol, chase, attack, death and revival, and reads the
 * animator's flags, the agent's path and speed and the brain's public fields. A test usually gives
 * the brain a quarter of a second to find the player, then moves the player or calls Damage, and
 * checks just before and just after a deadline. ZombieAI::TempCounter, the index of the last
 * revive position used, is static and outlives a single zombie, so tests that depend on which
 * position is drawn set it before the death.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;
using test::ZombieFixture;
using Zombie = ZombieFixture::Zombie;

// Patrol speed the brain is expected to set; it differs from the chase speed below so that a test
// can tell which of the two the agent was given.
constexpr float kWalkSpeed = 0.4f;
constexpr float kNavSpeed = 2.5f;

// Ignores height, so only the place on the floor is compared.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct ZombieBrain : ::testing::Test {
    double now() const { return w.world.time().timeSinceStart; }
    /// Frames until the scaled time reaches `seconds` since start.
    void runUntil(double seconds, float frameSeconds = 1.0f / 60.0f) {
        // Whole frames are run, so the clock can pass the target by up to one frame. With frames
        // of 0.25 s that is up to a quarter of a second, which the margin around a deadline must
        // allow for.
        while (now() < seconds) {
            w.frame(frameSeconds);
        }
    }
    /// Lets the zombie find the player (0.2 s after its creation).
    void findPlayer(const Zombie& z) {
        // 15 frames of a sixtieth of a second make 0.25 s, just past the 0.2 s the search takes.
        w.frames(15);
        ASSERT_EQ(z.ai->player.get(), f.playerObject);
    }
    Vec3 playerPosition() const { return f.playerObject->transform().position(); }

    // Must stay before the fixture, which is constructed from it and has to be destroyed first.
    test::TestWorld w;
    ZombieFixture f{w};
};

// --- patrol, chase and attack -----------------------------------------------------------------

TEST_F(ZombieBrain, NewZombiePausesFiveSecondsThenWalksThePointsInOrderAtWalkingSpeed) {
    Zombie z = f.zombie({.walkPoints = {{12.0f, 0.0f, 0.0f}, {12.0f, 0.0f, 6.0f}}});
    findPlayer(z);
    EXPECT_TRUE(z.anim("isIdle"));
    EXPECT_FALSE(z.agent->hasPath()) << "no destination during the first pause";

    // The first pause starts once the player is found at 0.2 s and lasts 5 s, so it ends near 5.2
    // s; 4.9 and 5.35 lie on either side.
    runUntil(4.9);
    EXPECT_FALSE(z.agent->hasPath());
    runUntil(5.35);
    ASSERT_TRUE(z.agent->hasPath());
    EXPECT_EQ(z.agent->destination().x, 12.0f);
    EXPECT_FLOAT_EQ(z.agent->speed, kWalkSpeed);
    EXPECT_TRUE(z.anim("isWalk"));
    EXPECT_FALSE(z.anim("isIdle"));
    // The index moves on as soon as a destination is taken, so it names the next point, not the
    // current one.
    EXPECT_EQ(z.ai->WalkDestinationPoints, 1);

    // 12 units at 0.4 units per second, then a pause of 5 s, then the second point.
    runUntil(5.2 + 12.0 / kWalkSpeed + 1.0);
    EXPECT_TRUE(z.anim("isIdle"));
    EXPECT_EQ(z.agent->speed, 0.0f);
    // Arrival is accepted up to 1.1 units short of the point.
    EXPECT_LT(flatDistance(z.position(), {12.0f, 0.0f, 0.0f}), 1.1f);
    // The walk is over by about 5.2 + 30 = 35.2 s and the pause by 40.2 s. At 41.7 s the second
    // walk is under way.
    runUntil(5.2 + 12.0 / kWalkSpeed + 6.5);
    EXPECT_TRUE(z.anim("isWalk"));
    EXPECT_EQ(z.agent->destination().z, 6.0f);
    EXPECT_EQ(z.ai->WalkDestinationPoints, 0) << "the index wraps round the list";
}

// What the zombie was doing when it spotted the player and the chase speed that must follow.
struct SpottedCase {
    const char* when;
    bool walking;
    float chaseSpeed;
};

class SpeedLatch : public ZombieBrain, public ::testing::WithParamInterface<SpottedCase> {};

TEST_P(SpeedLatch, ChaseSpeedDependsOnWhetherTheZombieHadStoppedAndAnAttackResetsIt) {
    const SpottedCase c = GetParam();
    Zombie z = f.zombie({.navSpeed = kNavSpeed, .walkPoints = {{40.0f, 0.0f, 0.0f}}});
    findPlayer(z);
    if (c.walking) {
        // 6.0 s is past the first pause, so the zombie is walking and once is set. The chase that
        // follows stays at the walking speed of 0.4, while one begun from a pause runs at 2.5.
        runUntil(6.0);
        ASSERT_TRUE(z.anim("isWalk"));
        ASSERT_TRUE(z.ai->once);
    }

    f.placePlayer(z, {6.0f, 0.0f, 0.0f});
    w.frames(30);
    EXPECT_TRUE(z.anim("isRun"));
    EXPECT_LT(flatDistance(z.agent->destination(), playerPosition()), 1e-3f);
    EXPECT_FLOAT_EQ(z.agent->speed, c.chaseSpeed) << c.when;

    // 0.3 units is within the attack distance of 0.7. The attack stops the agent and clears once,
    // which is why the next chase runs at NavSpeed in both cases.
    f.placePlayer(z, {0.3f, 0.0f, 0.0f});
    w.frame();
    EXPECT_TRUE(z.anim("isAttack"));
    EXPECT_EQ(z.agent->speed, 0.0f);
    EXPECT_FALSE(z.ai->once);

    // The chase after an attack waits AttackTime (0.5 s), then runs at NavSpeed.
    f.placePlayer(z, {6.0f, 0.0f, 0.0f});
    // 20 frames are 0.33 s, still inside the 0.5 s wait; the 15 after them bring it to 0.58 s.
    w.frames(20);
    EXPECT_TRUE(z.anim("isAttack")) << "the last animation holds while AttackTime runs down";
    EXPECT_EQ(z.agent->speed, 0.0f);
    w.frames(15);
    EXPECT_TRUE(z.anim("isRun"));
    EXPECT_FLOAT_EQ(z.agent->speed, kNavSpeed);
}

INSTANTIATE_TEST_SUITE_P(ZombieBrain, SpeedLatch,
                         ::testing::Values(SpottedCase{"spotted while walking", true, kWalkSpeed},
                                           SpottedCase{"spotted while pausing", false, kNavSpeed}),
                         [](const auto& testInfo) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the text of when, which has spaces, cannot be used.
                             return testInfo.param.walking ? "Walking" : "Pausing";
                         });

// ShootingEnemyTest.cpp has a struct of the same name with other fields. Both sit in unnamed
// namespaces, which keeps each local to its own file.
struct RangeCase {
    float distance;
    bool attacks;
    bool chases;
};

TEST_F(ZombieBrain, DistanceComparisonsAreStrictAtTheAttackDistance) {
    // The attack distance is 0.7: 0.69 attacks, 0.71 chases, and exactly 0.7 does neither, so the
    // zombie falls back to its patrol.
    const RangeCase cases[] = {{0.7f, false, false}, {0.69f, true, false}, {0.71f, false, true}};
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.distance);
        test::TestWorld world;
        ZombieFixture level(world);
        Zombie z = level.zombie({});
        world.frames(15);
        for (int i = 0; i < 20; ++i) {
            // Placed anew before each frame, since a chasing zombie would otherwise shorten the
            // distance under test.
            level.placePlayer(z, {c.distance, 0.0f, 0.0f});
            world.frame();
        }
        EXPECT_EQ(z.anim("isAttack"), c.attacks);
        EXPECT_EQ(z.anim("isRun"), c.chases);
        EXPECT_EQ(z.agent->hasPath(), c.chases);
        if (!c.attacks && !c.chases) {
            EXPECT_TRUE(z.anim("isIdle")) << "out of both ranges the zombie patrols";
            EXPECT_TRUE(z.ai->startwalk);
        }
    }
}

// --- the hit alert
// --------------------------------------------------------------------------------

TEST_F(ZombieBrain, HitFromSixtyUnitsChasesUntilFiveSecondsAfterTheFirstOfTwoHits) {
    Zombie z = f.zombie({.position = {0.0f, 0.0f, 0.0f}, .health = 100});
    f.playerObject->transform().setPosition({60.0f, 0.0f, 0.0f});
    findPlayer(z);
    w.frame();
    EXPECT_FALSE(z.agent->hasPath()) << "60 units is far out of the detection distance";

    // Each hit starts its own 5 s reset. The second comes at 3 s and would last until 8 s, but the
    // first one's reset at 5 s already clears the shared flag.
    const double firstHit = now();
    z.ai->Damage(10);
    w.frames(2);
    EXPECT_TRUE(z.anim("isRun"));
    EXPECT_LT(flatDistance(z.agent->destination(), playerPosition()), 1e-3f);

    runUntil(firstHit + 3.0);
    z.ai->Damage(10);
    runUntil(firstHit + 4.95);
    // Moving the player to z = 5 makes following visible: a destination that was no longer updated
    // would be 5 units off.
    f.playerObject->transform().setPosition({60.0f, 0.0f, 5.0f});
    w.frame();
    EXPECT_TRUE(z.ai->RunOnShot);
    EXPECT_LT(flatDistance(z.agent->destination(), playerPosition()), 1e-3f)
        << "still following the player";

    runUntil(firstHit + 5.05);
    EXPECT_FALSE(z.ai->RunOnShot) << "the first hit's reset ends the alert";
    // From z = 5 to z = -5 is 10 units, so a destination left at the old place is clearly more
    // than 5 away from the player.
    f.playerObject->transform().setPosition({60.0f, 0.0f, -5.0f});
    w.frames(3);
    EXPECT_GT(flatDistance(z.agent->destination(), playerPosition()), 5.0f)
        << "out of the detection distance the chase has stopped";
    EXPECT_FALSE(z.anim("isRun"));
    EXPECT_EQ(z.ai->CurrentHealth, 80);
}

struct AlertCase {
    float distance;
    const char* expected;  // "none", "attack" or "chase"
};

TEST_F(ZombieBrain, AlertedZombieIgnoresAPlayerBetweenAttackDistanceAndOnePointSeven) {
    // After a hit the zombie attacks below 0.7 and chases above 1.7. Between the two neither step
    // runs, and the patrol does not either. Without the alert, 1.2 units would already mean a
    // chase.
    const AlertCase cases[] = {{1.2f, "none"}, {1.69f, "none"}, {0.5f, "attack"}, {3.0f, "chase"}};
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.distance);
        test::TestWorld world;
        ZombieFixture level(world);
        Zombie z = level.zombie({});
        world.frames(15);
        ASSERT_TRUE(z.anim("isIdle"));
        // One point of damage is enough to raise the alert; the ten frames that follow end long
        // before it runs out.
        z.ai->Damage(1);
        for (int i = 0; i < 10; ++i) {
            level.placePlayer(z, {c.distance, 0.0f, 0.0f});
            world.frame();
        }
        const std::string expected = c.expected;
        EXPECT_EQ(z.anim("isIdle"), expected == "none") << "the last animation is kept";
        EXPECT_EQ(z.anim("isAttack"), expected == "attack");
        EXPECT_EQ(z.anim("isRun"), expected == "chase");
        EXPECT_EQ(z.agent->hasPath(), expected == "chase") << "the destination is not touched";
    }
}

TEST_F(ZombieBrain, TheBrainDrivesItsAnimatorWhereverItsParametersSitInTheList) {
    // Parameters of other uses before the brain's: none, enough to put its last ids past what
    // half a byte counts, enough to push its bools out of the first word of flags, and more
    // than a byte counts.
    for (const int before : {0, 12, 40, 300}) {
        SCOPED_TRACE(before);
        test::TestWorld world;
        ZombieFixture fixture{world};
        engine::Animator& shared =
            *test::contentZombieTemplate(world.world).getComponent<engine::Animator>();
        std::vector<engine::AnimatorParameter> params;
        for (int i = 0; i < before; ++i) {
            params.push_back({"other" + std::to_string(i), engine::AnimatorParameterKind::Bool});
        }
        params.insert(params.end(), shared.parameters.begin(), shared.parameters.end());
        // The longer list has to be in place before the zombie is created below, because that is
        // how the zombie gets it.
        shared.parameters = params;
        // A write through a wrong or shortened id would land on one of the parameters placed in
        // front, so all of them must still be false at the end.
        const auto noOtherSet = [&](const Zombie& z) {
            for (int i = 0; i < before; ++i) {
                if (z.anim(("other" + std::to_string(i)).c_str())) {
                    return false;
                }
            }
            return true;
        };

        Zombie z = fixture.zombie({.walkPoints = {{12.0f, 0.0f, 0.0f}}});
        world.frames(15);
        EXPECT_TRUE(z.anim("isIdle"));
        // 0.25 s of frames plus 5.2 s gives 5.45 s, past the end of the first pause.
        fixture.advance(5.2);
        EXPECT_TRUE(z.anim("isWalk"));
        EXPECT_FALSE(z.anim("isIdle"));
        // Set by hand so that the later check proves the dead-player step clears it, rather than
        // finding it false from the start.
        z.animator->setBool("isEating", true);
        fixture.placePlayer(z, {2.0f, 0.0f, 0.0f});
        world.frames(10);
        EXPECT_TRUE(z.anim("isRun"));
        EXPECT_FALSE(z.anim("isWalk"));
        fixture.player->setHealth(0.0f);
        world.frames(2);
        EXPECT_TRUE(z.anim("isIdle"));
        EXPECT_FALSE(z.anim("isRun"));
        EXPECT_FALSE(z.anim("isEating"));
        EXPECT_TRUE(noOtherSet(z));
        EXPECT_EQ(world.log().errorCount(), 0u);
    }
}

// --- the player dead --------------------------------------------------------------------------

TEST_F(ZombieBrain, WritesAfterDeathEveryFrameWhileThePlayerIsDead) {
    Zombie first = f.zombie({});
    Zombie second = f.zombie({.position = {4.0f, 0.0f, 0.0f}});
    findPlayer(first);
    f.placePlayer(first, {2.0f, 0.0f, 0.0f});
    w.frames(10);
    ASSERT_TRUE(first.anim("isRun"));
    const float chaseSpeed = first.agent->speed;

    f.player->setHealth(0.0f);
    // Cleared after the player's death so that the count covers just the ten frames below: 10
    // frames times 2 zombies make 20 lines.
    w.log().clear();
    w.frames(10);
    EXPECT_EQ(w.log().count("AFTER DEATH"), 20u) << "one line per zombie per frame";
    EXPECT_TRUE(first.anim("isIdle"));
    EXPECT_FALSE(first.anim("isRun"));
    EXPECT_FALSE(second.anim("isAttack"));
    EXPECT_FALSE(first.anim("isEating"));
    EXPECT_EQ(first.agent->speed, chaseSpeed) << "the agent is not stopped";

    f.player->setHealth(50.0f);
    w.log().clear();
    w.frames(5);
    EXPECT_EQ(w.log().count("AFTER DEATH"), 0u);
    EXPECT_TRUE(first.anim("isRun")) << "with health above 0 again the brain goes on";
}

// --- blows ------------------------------------------------------------------------------------

TEST_F(ZombieBrain, EndAttackHitsOnlyWithinAttackDistanceAndAHalf) {
    // The reach is 0.7 + 0.5 = 1.2, which 1.1 and 1.3 bracket. One and a half times the attack
    // distance would be 1.05, and the blow at 1.1 would miss.
    const std::pair<float, bool> cases[] = {
        {0.0f, true}, {1.1f, true}, {1.3f, false}, {3.0f, false}};
    for (const auto& [distance, hits] : cases) {
        SCOPED_TRACE(distance);
        test::TestWorld world;
        ZombieFixture level(world);
        Zombie z = level.zombie({});
        world.frames(15);
        level.placePlayer(z, {distance, 0.0f, 0.0f});
        // Called directly, without waiting for the clip, so the distance alone decides. A landed
        // blow takes 10 health.
        z.ai->EndAttack();
        EXPECT_EQ(level.player->currentHealth, hits ? 90.0f : 100.0f);
        EXPECT_EQ(level.player->hitReactions(), 0) << "bites play no hit reaction";
    }
}

TEST_F(ZombieBrain, BlowsLandOnlyThroughTheAttackClipsEvent) {
    Zombie z = f.zombie({});
    findPlayer(z);
    // With the animator off no clip events fire, so 150 frames (2.5 s) in attack range show
    // whether the brain deals damage by itself.
    z.animator->setEnabled(false);
    f.placePlayer(z, {0.4f, 0.0f, 0.0f});
    w.frames(150);
    EXPECT_TRUE(z.anim("isAttack"));
    EXPECT_EQ(f.player->currentHealth, 100.0f) << "the attack step itself hurts nobody";

    z.animator->setEnabled(true);
    // The attack clip loops every second and lands its blow half-way through.
    f.advance(2.2);
    // In 2.2 s a one-second clip passes its middle twice, near 0.5 s and 1.5 s: 100 - 2 x 10 = 80.
    EXPECT_EQ(f.player->currentHealth, 80.0f);
}

// --- death ------------------------------------------------------------------------------------

TEST_F(ZombieBrain, NormalDeathCountsAKillAddsFiveSecondsAndLeavesACorpse) {
    Zombie z = f.zombie({.position = {3.0f, 0.0f, 2.0f},
                         .health = 30,
                         .revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
    int deathEvents = 0;
    z.ai->OnDeath.addListener([&] { ++deathEvents; });
    findPlayer(z);
    ASSERT_EQ(GameController::zombieKill, 0);
    const Vec3 diedAt = z.position();

    const float timer = f.controller->LevelTimer;
    // Health goes from 30 to 10 and then to -10, so only the second hit kills.
    z.ai->Damage(20);
    EXPECT_EQ(GameController::zombieKill, 0);
    z.ai->Damage(20);
    EXPECT_EQ(GameController::zombieKill, 1);
    EXPECT_FLOAT_EQ(f.controller->LevelTimer, timer + 5.0f);
    EXPECT_EQ(deathEvents, 1);
    EXPECT_FALSE(z.body->activeSelf());
    EXPECT_FALSE(z.agent->enabled());
    EXPECT_FALSE(z.animator->enabled());
    EXPECT_FALSE(z.ai->gotUp);
    EXPECT_TRUE(z.anim("isIdle"));

    engine::GameObject* corpse = w.world.find("Corpse");
    ASSERT_NE(corpse, nullptr);
    // The corpse found by name has to be a live copy in the world, not the template it is made
    // from.
    EXPECT_FALSE(corpse->isTemplate());
    EXPECT_LT(glm::distance(corpse->transform().position(), diedAt), 1e-4f);

    // A dead zombie ignores further damage, so neither the kill count nor OnDeath runs a second
    // time.
    z.ai->Damage(50);
    EXPECT_EQ(GameController::zombieKill, 1) << "hits on a dead zombie are ignored";
    EXPECT_EQ(deathEvents, 1);
}

TEST_F(ZombieBrain, DummyDeathCountsOnlyTheKillFallsAndRunsOnDeathThreeSecondsLater) {
    Zombie z = f.zombie({.aiState = AiState::Dummy, .health = 10});
    int deathEvents = 0;
    z.ai->OnDeath.addListener([&] { ++deathEvents; });
    findPlayer(z);
    // 0.3 units would make a normal zombie attack, so the missing attack is due to the Dummy
    // state.
    f.placePlayer(z, {0.3f, 0.0f, 0.0f});
    w.frames(5);
    EXPECT_FALSE(z.anim("isAttack")) << "a dummy does nothing until it is killed";

    const float timer = f.controller->LevelTimer;
    const double death = now();
    z.ai->Damage(10);
    EXPECT_EQ(GameController::zombieKill, 1);
    EXPECT_EQ(f.controller->LevelTimer, timer);
    EXPECT_EQ(deathEvents, 0);
    // Unlike a normal death, which hides the body and leaves a corpse, this one turns the body
    // itself over to physics.
    EXPECT_FALSE(z.hips->getComponent<engine::RigidBody>()->isKinematic) << "the body falls";
    EXPECT_FALSE(z.agent->enabled());
    EXPECT_FALSE(z.animator->enabled());
    EXPECT_TRUE(z.body->activeSelf());
    EXPECT_EQ(w.world.find("Corpse"), nullptr);

    // 2.95 s and 3.05 s bracket the delayed OnDeath.
    runUntil(death + 2.95);
    EXPECT_EQ(deathEvents, 0);
    runUntil(death + 3.05);
    EXPECT_EQ(deathEvents, 1);
    // 120 s is longer than both revive delays, 5 s on the spot and 100 s at a position.
    f.advance(120.0, 0.5f);
    EXPECT_FALSE(z.ai->gotUp) << "a dummy never comes back";
    EXPECT_EQ(z.ai->CurrentHealth, 0);
}

TEST_F(ZombieBrain, AKilledDummysBodyFallsToTheFloorAndStaysThere) {
    Zombie z = f.zombie({.aiState = AiState::Dummy, .health = 10});
    findPlayer(z);
    const std::pair<const char*, engine::GameObject*> parts[] = {
        {"hips", z.hips}, {"spine", z.spine}, {"head", z.head}};
    z.ai->Damage(10);
    f.advance(5.0);
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        EXPECT_LT(part->transform().position().y, 0.5f) << "lying on the floor";
    }
    float highest = -1.0f;
    // 400 steps of 0.05 s are 20 s. The height is sampled after each step, so a short bounce
    // between start and end is caught as well.
    for (int frame = 0; frame < 400; ++frame) {
        f.advance(0.05, 0.05f);
        for (const auto& [name, part] : parts) {
            highest = std::max(highest, part->transform().position().y);
        }
    }
    EXPECT_LT(highest, 0.5f) << "no part rises again in the next 20 s";
}

TEST_F(ZombieBrain, AKilledDummysBodyComesToRestAndStaysOnTheFloorForTwoMinutes) {
    Zombie z = f.zombie({.aiState = AiState::Dummy, .health = 10});
    findPlayer(z);
    const std::pair<const char*, engine::GameObject*> parts[] = {
        {"hips", z.hips}, {"spine", z.spine}, {"head", z.head}};
    z.ai->Damage(10);
    f.advance(15.0, 0.05f);
    // Filled in the order of parts, so that index i in the loop below means the same part in both
    // lists.
    std::vector<Vec3> rest;
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        EXPECT_LT(glm::length(part->getComponent<engine::RigidBody>()->velocity()), 0.05f)
            << "at rest within 15 s of the fall";
        rest.push_back(part->transform().position());
    }
    for (int second = 0; second < 120; ++second) {
        f.advance(1.0, 0.05f);
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            SCOPED_TRACE(parts[i].first);
            const Vec3 at = parts[i].second->transform().position();
            // Fatal checks end the test at the first bad second instead of repeating the failure
            // for the rest of the two minutes.
            ASSERT_LT(at.y, 0.5f) << "on the floor after " << second + 1 << " s";
            ASSERT_LT(flatDistance(at, rest[i]), 0.1f) << "still after " << second + 1 << " s";
        }
    }
}

// --- revives ----------------------------------------------------------------------------------

TEST_F(ZombieBrain, RevivesAtPositionsNeverReusingTheLastOneUsed) {
    Zombie z = f.zombie(
        {.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}}});
    // Disarmed so that a draw of index 0 also means a revive at position 0 and not where the
    // zombie fell.
    z.ai->reviveOnPosOnce = false;
    ZombieAI::TempCounter = 1.0f;
    findPlayer(z);
    for (int death = 0; death < 5; ++death) {
        SCOPED_TRACE(death);
        // Read before the hit, because the draw happens at death while TempCounter changes only
        // when the position is actually used.
        const float lastUsed = ZombieAI::TempCounter;
        z.ai->Damage(100);
        EXPECT_NE(static_cast<float>(z.ai->deathCounter), lastUsed);
        // 99.5 s and then 100.25 s after the death bracket the 100 s delay. Frames of a quarter
        // second keep the long wait cheap.
        f.advance(99.5, 0.25f);
        EXPECT_FALSE(z.body->activeSelf()) << "not before 100 s";
        f.advance(0.75, 0.25f);
        ASSERT_TRUE(z.body->activeSelf());
        const Vec3 expected =
            z.revivePositions[static_cast<std::size_t>(z.ai->deathCounter)]->transform().position();
        EXPECT_LT(flatDistance(z.position(), expected), 0.2f);
        EXPECT_EQ(ZombieAI::TempCounter, static_cast<float>(z.ai->deathCounter));
        EXPECT_EQ(z.ai->CurrentHealth, 100);
        EXPECT_TRUE(z.ai->gotUp);
        EXPECT_TRUE(z.animator->enabled());
    }
}

TEST_F(ZombieBrain, DrawSkipsTheIndexOfTheLastReviveAtAPosition) {
    for (int lastUsed = 0; lastUsed < 3; ++lastUsed) {
        SCOPED_TRACE(lastUsed);
        // Each case has a fixed seed of its own, so the sequence of draws is the same in every
        // run.
        test::TestWorld world(static_cast<std::uint64_t>(7 + lastUsed));
        ZombieFixture level(world);
        Zombie z = level.zombie(
            {.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}}});
        z.ai->reviveOnPosOnce = false;
        ZombieAI::TempCounter = static_cast<float>(lastUsed);
        std::set<int> drawn;
        for (int i = 0; i < 40; ++i) {
            // Each call to Die draws again. No time passes between the calls, so no revive changes
            // TempCounter and the excluded index stays the same.
            z.ai->Die();
            drawn.insert(z.ai->deathCounter);
        }
        EXPECT_EQ(drawn.count(lastUsed), 0u);
        EXPECT_EQ(drawn.size(), 2u) << "both other positions come up";
    }
}

TEST_F(ZombieBrain, OnTheSpotReviveIsDisarmedForOneHundredSeconds) {
    // With TempCounter 1 and two positions every draw is 0: the on-the-spot revive when armed.
    Zombie z = f.zombie({.position = {4.0f, 0.0f, 4.0f},
                         .revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
    ZombieAI::TempCounter = 1.0f;
    int getups = 0;
    z.ai->OnGetup.addListener([&] { ++getups; });
    findPlayer(z);
    const Vec3 diedAt = z.position();

    const double firstDeath = now();
    // The on-the-spot revive is spent at the moment of death, not when the zombie rises 5 s later.
    z.ai->Damage(100);
    EXPECT_EQ(z.ai->deathCounter, 0);
    EXPECT_FALSE(z.ai->reviveOnPosOnce);
    runUntil(firstDeath + 5.1);
    EXPECT_EQ(getups, 1);
    EXPECT_TRUE(z.body->activeSelf());
    EXPECT_EQ(z.ai->CurrentHealth, 100);
    EXPECT_LT(flatDistance(z.position(), diedAt), 0.2f) << "revived where it fell";
    // Health and body are back at about 5 s, but the brain stays off until the get-up clip ends,
    // somewhere before 7.5 s.
    EXPECT_FALSE(z.ai->gotUp) << "idle until the get-up clip ends";
    EXPECT_NE(z.helper->state, RagdollState::animated);
    runUntil(firstDeath + 7.5);
    EXPECT_TRUE(z.ai->gotUp) << "the get-up clip's end calls GotUpp";
    EXPECT_EQ(ZombieAI::TempCounter, 1.0f) << "an on-the-spot revive uses no position";

    // The second death comes while the on-the-spot revive is still disarmed, so it must wait 100
    // s, until about 110 s after the first death.
    runUntil(firstDeath + 10.0);
    z.ai->Damage(100);
    EXPECT_EQ(z.ai->deathCounter, 0);
    f.advance(10.0, 0.25f);
    EXPECT_FALSE(z.body->activeSelf()) << "no second revive on the spot";
    EXPECT_EQ(getups, 1);

    // Re-arming counts from the first death. It does not change the revive already pending for the
    // second one, which still goes to position 0.
    runUntil(firstDeath + 100.1, 0.25f);
    EXPECT_TRUE(z.ai->reviveOnPosOnce) << "re-armed 100 s after it was used";
    runUntil(firstDeath + 110.2, 0.25f);
    EXPECT_EQ(getups, 2);
    EXPECT_LT(flatDistance(z.position(), {10.0f, 0.0f, 0.0f}), 0.2f);
    EXPECT_EQ(ZombieAI::TempCounter, 0.0f);
}

TEST_F(ZombieBrain, EveryReviveRestoresOneHundredHealth) {
    using Revive = void (ZombieAI::*)();
    // The three methods are called through member pointers so that each meets the same starting
    // healths: none, too little and more than 100.
    const std::pair<const char*, Revive> revives[] = {
        {"getup", &ZombieAI::getup},
        {"getupPositonChange", &ZombieAI::getupPositonChange},
        {"tempALive", &ZombieAI::tempALive}};
    for (const auto& [name, revive] : revives) {
        for (int health : {0, 30, 250}) {
            SCOPED_TRACE(std::string(name) + " from " + std::to_string(health));
            test::TestWorld world;
            ZombieFixture level(world);
            Zombie z = level.zombie({.health = health, .revivePositions = {{10.0f, 0.0f, 0.0f}}});
            world.frames(15);
            z.ai->Damage(health);
            // Damage of 0 does not wound, so for a start at 0 Die is called directly to bring the
            // zombie into its dead state before the revive.
            if (health <= 0) {
                z.ai->Die();
            }
            (z.ai->*revive)();
            // The result is a fixed 100, neither the starting health nor an addition to it: 250
            // also comes back as 100.
            EXPECT_EQ(z.ai->CurrentHealth, 100);
            EXPECT_TRUE(z.agent->enabled());
            z.ai->Damage(30);
            EXPECT_EQ(z.ai->CurrentHealth, 70) << "a revived zombie can be hurt again";
        }
    }
}

TEST_F(ZombieBrain, OneRevivePositionIsUsedEvenIfItWasTheLastOneUsed) {
    Zombie z = f.zombie({.revivePositions = {{15.0f, 0.0f, 5.0f}}});
    z.ai->reviveOnPosOnce = false;
    // The last used index is also the sole one. Excluding it would leave nothing to draw, so the
    // rule gives way when there is just one position.
    ZombieAI::TempCounter = 0.0f;
    findPlayer(z);
    z.ai->Damage(100);
    EXPECT_EQ(z.ai->deathCounter, 0);
    f.advance(100.5, 0.25f);
    EXPECT_TRUE(z.body->activeSelf());
    EXPECT_LT(flatDistance(z.position(), {15.0f, 0.0f, 5.0f}), 0.2f);
    EXPECT_EQ(ZombieAI::TempCounter, 0.0f);
}

TEST_F(ZombieBrain, WithoutRevivePositionsTheZombieRevivesOnTheSpot) {
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed);
        test::TestWorld world;
        ZombieFixture level(world);
        Zombie z = level.zombie({.position = {6.0f, 0.0f, -3.0f}});
        z.ai->reviveOnPosOnce = armed;
        ZombieAI::TempCounter = 2.0f;
        world.frames(15);
        const Vec3 diedAt = z.position();
        z.ai->Damage(100);
        // Armed, the revive comes after 5 s; disarmed, it comes after 100 s. Without positions
        // both happen where the zombie died.
        level.advance(armed ? 5.2 : 100.5, 0.25f);
        EXPECT_TRUE(z.body->activeSelf());
        EXPECT_EQ(z.ai->CurrentHealth, 100);
        EXPECT_LT(flatDistance(z.position(), diedAt), 0.2f);
        EXPECT_EQ(ZombieAI::TempCounter, 2.0f) << "no position was used";
    }
}

TEST_F(ZombieBrain, UnsetRevivePositionsAreDrawnAgainAmongTheSetOnes) {
    // Entry 1 is unset: with the on-the-spot revive disarmed the revives alternate between the
    // two set entries, each at its position.
    Zombie z = f.zombie(
        {.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 0.0f}}});
    z.ai->RevivePosition[1] = engine::ObjectRef{};
    z.ai->reviveOnPosOnce = false;
    // With index 0 used last and 1 unset, only 2 can be drawn. After that revive only 0 is left,
    // which makes the order 2, 0, 2, 0 certain whatever the random numbers are.
    ZombieAI::TempCounter = 0.0f;
    findPlayer(z);
    for (int expected : {2, 0, 2, 0, 2, 0, 2, 0}) {
        SCOPED_TRACE(expected);
        // Disarmed again on each pass, so that a re-arm during the 100.5 s of the previous one
        // cannot turn a draw of 0 into an on-the-spot revive.
        z.ai->reviveOnPosOnce = false;
        z.ai->Damage(100);
        EXPECT_EQ(z.ai->deathCounter, expected);
        f.advance(100.5, 0.25f);
        ASSERT_TRUE(z.body->activeSelf());
        EXPECT_LT(
            flatDistance(
                z.position(),
                z.revivePositions[static_cast<std::size_t>(expected)]->transform().position()),
            0.2f);
        EXPECT_EQ(ZombieAI::TempCounter, static_cast<float>(expected));
    }
}

TEST_F(ZombieBrain, WithNoSetRevivePositionButTheLastUsedTheZombieRevivesWhereItDied) {
    Zombie z = f.zombie({.position = {6.0f, 0.0f, -3.0f},
                         .revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
    z.ai->RevivePosition[1] = engine::ObjectRef{};
    z.ai->reviveOnPosOnce = false;
    // Position 0 is the last one used and position 1 is unset, so no usable position remains. The
    // draw still gives 1, and the revive stays at the place of death after the full 100 s.
    ZombieAI::TempCounter = 0.0f;
    findPlayer(z);
    const Vec3 diedAt = z.position();
    z.ai->Damage(100);
    EXPECT_EQ(z.ai->deathCounter, 1);
    f.advance(100.5, 0.25f);
    ASSERT_TRUE(z.body->activeSelf());
    EXPECT_LT(flatDistance(z.position(), diedAt), 0.2f);
    EXPECT_EQ(ZombieAI::TempCounter, 0.0f) << "no position was used";
}

TEST_F(ZombieBrain, ARevivedZombieStandsIdleWhereItRevivedInsteadOfWalkingOnToItsOldPath) {
    struct Case {
        const char* name;
        bool onTheSpot;
        double reviveSeconds;
    };
    for (const Case& c : {Case{"on the spot", true, 5.0}, Case{"at a position", false, 100.0}}) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        ZombieFixture level(world);
        // TempCounter 1 with two positions: every draw is 0, on the spot while armed.
        Zombie z = level.zombie({.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
        z.ai->reviveOnPosOnce = c.onTheSpot;
        ZombieAI::TempCounter = 1.0f;
        world.frames(15);
        // Killed while chasing: its path led to where the player stood.
        level.placePlayer(z, {6.0f, 0.0f, 6.0f});
        level.advance(1.0);
        // Confirms that an unfinished path exists at death; without one the test could not show
        // that reviving drops it.
        ASSERT_GT(z.agent->remainingDistance(), 1.0f);
        z.ai->Damage(100);
        // The player goes back to the start so that the revived zombie has nobody near to chase,
        // and a new path could not be mistaken for the old one.
        level.playerObject->transform().setPosition(ZombieFixture::kPlayerStart);

        level.advance(c.reviveSeconds + 0.25, 0.25f);
        ASSERT_TRUE(z.body->activeSelf());
        level.advance(0.25);
        const Vec3 revivedAt = z.position();
        EXPECT_FALSE(z.agent->hasPath());
        // 3 s is shorter than the 5 s patrol pause, so movement in this time would not be a new
        // walk. It is long enough for the get-up clip to end, which the gotUp check needs.
        level.advance(3.0);
        EXPECT_LT(flatDistance(z.position(), revivedAt), 0.01f) << "it does not glide away";
        EXPECT_EQ(z.agent->remainingDistance(), 0.0f);
        EXPECT_TRUE(z.ai->gotUp);
        EXPECT_TRUE(z.anim("isIdle"));
        EXPECT_FALSE(z.anim("isWalk"));
    }
}

// A zombie that has not got up has nothing to do each frame; once up again its brain runs as
// before: it chases a player who comes near.
TEST_F(ZombieBrain, ARevivedZombieChasesAgainOnceUp) {
    struct Case {
        const char* name;
        bool onTheSpot;
        double reviveSeconds;
    };
    // On the spot the brain is off until the get-up clip has ended, hence 7.5 s instead of 5; at a
    // position it runs right after the revive.
    for (const Case& c :
         {Case{"on the spot, up through GotUpp", true, 7.5}, Case{"at a position", false, 100.0}}) {
        SCOPED_TRACE(c.name);
        test::TestWorld world;
        ZombieFixture level(world);
        Zombie z = level.zombie({.revivePositions = {{10.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}});
        z.ai->reviveOnPosOnce = c.onTheSpot;
        ZombieAI::TempCounter = 1.0f;
        world.frames(15);
        z.ai->Damage(100);
        ASSERT_FALSE(z.ai->gotUp);
        level.advance(c.reviveSeconds + 0.25, 0.25f);
        ASSERT_TRUE(z.ai->gotUp);
        // 4 units is beyond the attack distance and near enough to be noticed, so the brain should
        // chase.
        level.placePlayer(z, {4.0f, 0.0f, 0.0f});
        const Vec3 revivedAt = z.position();
        level.advance(1.0);
        EXPECT_TRUE(z.anim("isRun"));
        EXPECT_GT(flatDistance(z.position(), revivedAt), 0.5f) << "it runs at the player";
    }
}

// --- wiring -----------------------------------------------------------------------------------

TEST_F(ZombieBrain, CreationLinksEveryHitRelayOfTheBodyToTheZombie) {
    Zombie z = f.zombie({});
    // One relay for each of the body's three parts. Each must point back to this zombie, or a hit
    // on that part would not reach its health.
    ASSERT_EQ(z.ai->CollisionMessages.size(), 3u);
    for (ZombieHitRelay* relay : z.relays) {
        EXPECT_EQ(relay->zombieDamage.get(), z.ai);
    }
    EXPECT_EQ(z.ai->gameController.get(), f.controller);
    EXPECT_EQ(z.ai->savePos, (Vec3{0.0f, 1.0f, 0.0f}));
}

TEST_F(ZombieBrain, HipsReturnToTheirSavedPlaceOneSecondAfterAnOnTheSpotRevive) {
    Zombie z = f.zombie({});
    findPlayer(z);
    z.ai->Damage(100);
    // Moved by hand after the death to stand in for a fall. The revive comes at 5 s and puts the
    // hips back a second later, so 5.5 s and 6.2 s bracket the reset.
    z.hips->transform().setLocalPosition({0.4f, 0.2f, -0.3f});
    const double death = now();
    runUntil(death + 5.5);
    EXPECT_NE(z.hips->transform().localPosition(), z.ai->savePos);
    runUntil(death + 6.2);
    EXPECT_EQ(z.hips->transform().localPosition(), z.ai->savePos);
}

TEST_F(ZombieBrain, WithoutAPlayerTaggedObjectTheZombieStandsStill) {
    // Untagged before the zombie is created, so its search by tag finds nobody.
    f.playerObject->setTag("Untagged");
    Zombie z = f.zombie({.walkPoints = {{10.0f, 0.0f, 0.0f}}});
    // 8 s is well past the 5.2 s at which a zombie that has found its player sets out, so standing
    // still here is not the normal pause.
    f.advance(8.0);
    EXPECT_EQ(z.ai->player.get(), nullptr);
    EXPECT_FALSE(z.agent->hasPath());
    EXPECT_LT(flatDistance(z.position(), {0.0f, 0.0f, 0.0f}), 1e-4f);
}

}  // namespace
