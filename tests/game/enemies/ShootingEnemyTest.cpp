/*
 * Plays the two armed enemies, ShootingAI and ZombieAI1, against a player whose distance the tests
 * control, and checks animator state, navigation agent, flags and log lines. The usual course is
 * to create an enemy, set the flags or the player's place, run frames and read the outcome. The
 * fired-shot flag is a static shared by all enemies, so tests that need a single audible shot
 * raise it, run one frame and lower it by hand. Tests that go through several cases build a new
 * world for each, which keeps timers and positions of one case out of the next.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "game/enemies/ShootingAI.h"
#include "game/enemies/ZombieAI1.h"
#include "tests/game/enemies/ArmedEnemyFixture.h"

namespace {

using engine::Vec3;
using test::ArmedEnemyFixture;
using test::flatDistance;

struct ArmedEnemies : ::testing::Test {
    /// A ShootingAI that has noticed the player (as after an armed walk into its volume).
    ShootingAI& awakeGuard(Vec3 at = {0.0f, 0.0f, 0.0f}) {
        ShootingAI& guard = f.enemy<ShootingAI>("ShootingAI", at);
        // threat lets the guard patrol and listen, detected lets it chase and shoot. Setting both
        // by hand saves the walk into the volume.
        guard.threat = true;
        guard.detected = true;
        return guard;
    }
    /// Holds the player at `offset` from `enemy` for `frames` frames.
    void hold(const engine::Component& enemy, Vec3 offset, int frames) {
        // The player is placed again before each frame because a chasing enemy closes in. That way
        // the brain meets the same offset in every step, however far it has moved.
        for (int i = 0; i < frames; ++i) {
            f.placePlayer(enemy, offset);
            w.frame();
        }
    }
    Vec3 playerPosition() const { return f.playerObject->transform().position(); }

    // Declared before the fixture, which is built from it. Members are destroyed in reverse order,
    // so the world also outlives the fixture.
    test::TestWorld w;
    ArmedEnemyFixture f{w};
};

// --- waking a ShootingAI --------------------------------------------------------------------

TEST_F(ArmedEnemies, DormantShootingAISleepsThroughAShotFiredWithinHearing) {
    ShootingAI& guard = f.enemy<ShootingAI>("ShootingAI", {0.0f, 0.0f, 0.0f});
    w.frame();
    shooter::WeaponManager::shoot = true;
    // 12 units is beyond the volume's radius of 8, so nothing wakes the guard, yet within the 15
    // units at which an awake guard hears a shot in a later test.
    hold(guard, {12.0f, 0.0f, 0.0f}, 30);
    EXPECT_FALSE(guard.threat);
    EXPECT_FALSE(guard.RunOnShot) << "hearing is tested only once the guard is awake";
    EXPECT_TRUE(shooter::WeaponManager::shoot) << "no gunfiredfalse was scheduled either";
    EXPECT_FALSE(f.agent(guard).hasPath());
    EXPECT_EQ(w.log().count("shloud walk"), 0u);
    EXPECT_EQ(w.log().count("inside run shot"), 0u);
}

TEST_F(ArmedEnemies, WalkingIntoTheVolumeWakesTheGuardOnlyWhenArmed) {
    for (const bool armed : {false, true}) {
        SCOPED_TRACE(armed ? "armed" : "unarmed");
        test::TestWorld world;
        ArmedEnemyFixture level(world);
        if (armed) {
            level.arm();
        }
        ShootingAI& guard = level.enemy<ShootingAI>("ShootingAI", {0.0f, 0.0f, 0.0f});
        // Starting outside at 20 units makes the later move to 6 an entry into the volume rather
        // than a start inside it.
        level.placePlayer(guard, {20.0f, 0.0f, 0.0f});
        world.frames(5);
        ASSERT_FALSE(guard.detected) << "the volume (radius 8) does not reach 20 units";
        level.placePlayer(guard, {6.0f, 0.0f, 0.0f});
        world.frames(3);
        // Entering sets detected in both cases, but threat follows the weapon, and without threat
        // there is no patrol.
        EXPECT_TRUE(guard.detected);
        EXPECT_EQ(guard.threat, armed);
        EXPECT_EQ(world.log().count("shloud walk") > 0, armed) << "only an awake guard patrols";
    }
}

// --- ranges ---------------------------------------------------------------------------------

TEST_F(ArmedEnemies, GuardChasesAtFifteenAndAtTwentyFiveChasesOneFrameThenGivesUp) {
    // Noticed while the player is near: a guard that has noticed a player beyond 20 units loses
    // them in its first frame.
    ShootingAI& guard = awakeGuard();
    hold(guard, {15.0f, 0.0f, 0.0f}, 10);
    EXPECT_EQ(f.state(guard), "RunAim");
    EXPECT_FLOAT_EQ(f.agent(guard).speed, 3.0f);
    EXPECT_LT(flatDistance(f.agent(guard).destination(), playerPosition()), 1e-3f);
    EXPECT_EQ(w.log().count("far"), 0u);

    // A single frame at 25 units shows the order inside one step: the chase sets the destination
    // first, then the far test drops the player and returns the guard to patrol.
    hold(guard, {25.0f, 0.0f, 0.0f}, 1);
    EXPECT_LT(flatDistance(f.agent(guard).destination(), playerPosition()), 1e-3f)
        << "the chase still ran in the frame the player was lost";
    EXPECT_EQ(w.log().count("far"), 1u);
    EXPECT_FALSE(guard.detected);
    EXPECT_TRUE(guard.startwalk);

    const Vec3 lostAt = playerPosition();
    const std::size_t walks = w.log().count("shloud walk");
    // The offset moves 3 units along z so that the player no longer stands at lostAt. Otherwise a
    // guard still following would pass the destination check below. The far count goes from 1 to 1
    // + 5 = 6.
    hold(guard, {25.0f, 0.0f, 3.0f}, 5);
    EXPECT_EQ(w.log().count("shloud walk"), walks + 5) << "back on patrol";
    EXPECT_EQ(w.log().count("far"), 6u) << "far is written every frame beyond 20";
    EXPECT_LT(flatDistance(f.agent(guard).destination(), lostAt), 1e-3f)
        << "no longer following the player";
}

// One held distance and the animator state it must lead to for the given kind of enemy.
struct RangeCase {
    const char* kind;
    float distance;
    const char* state;  // the state played; "none": neither chase nor shoot
};

TEST_F(ArmedEnemies, DistanceTestsAreStrictAtEveryBoundary) {
    // ShootingAI shoots below 10 and chases above it; ZombieAI1 shoots below 2 and chases between
    // 2 and 5. Exactly 10, 2 or 5 satisfies neither test, so the enemy patrols. These values are
    // exact as floats, and an enemy pausing at the origin does not drift away from them.
    const RangeCase cases[] = {
        {"ShootingAI", 10.0f, "none"},       {"ShootingAI", 9.9f, "Pistol_Shoot"},
        {"ShootingAI", 10.1f, "RunAim"},     {"ZombieAI1", 2.0f, "none"},
        {"ZombieAI1", 1.5f, "Pistol_Shoot"}, {"ZombieAI1", 3.0f, "RunAim"},
        {"ZombieAI1", 5.0f, "none"},         {"ZombieAI1", 4.9f, "RunAim"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.distance));
        test::TestWorld world;
        ArmedEnemyFixture level(world);
        ShootingEnemy* enemy = nullptr;
        // Converted to std::string so that the text is compared; == on two char pointers would
        // compare addresses.
        if (std::string(c.kind) == "ShootingAI") {
            ShootingAI& guard = level.enemy<ShootingAI>(c.kind, {0.0f, 0.0f, 0.0f});
            // A ShootingAI needs both flags before it reacts to distance. ZombieAI1 reacts without
            // any being set.
            guard.threat = true;
            guard.detected = true;
            enemy = &guard;
        } else {
            enemy = &level.enemy<ZombieAI1>(c.kind, {0.0f, 0.0f, 0.0f});
        }
        // Twenty frames are about a third of a second, well inside the first patrol pause of 5 s,
        // so a patrolling enemy still has no path.
        for (int i = 0; i < 20; ++i) {
            level.placePlayer(*enemy, {c.distance, 0.0f, 0.0f});
            world.frame();
        }
        const std::string expected = c.state;
        if (expected == "none") {
            EXPECT_EQ(level.state(*enemy), "Idle") << "it patrols (pausing where it stands)";
            EXPECT_TRUE(enemy->startwalk);
            EXPECT_FALSE(level.agent(*enemy).hasPath());
        } else {
            EXPECT_EQ(level.state(*enemy), expected);
            EXPECT_FALSE(enemy->startwalk);
        }
    }
}

TEST_F(ArmedEnemies, ZombieAI1CreepsAtTheTenthOfAUnitTurningAndStandsToShootAtArmsLength) {
    ZombieAI1& gunman = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(gunman.threat) << "patrols from the start";
    w.frame();
    // The player to its right: the brain turns it that way as it runs.
    hold(gunman, {3.0f, 0.0f, 0.0f}, 30);
    EXPECT_EQ(f.state(gunman), "RunAim");
    EXPECT_FLOAT_EQ(f.agent(gunman).speed, 0.1f);
    // An x above 0.5 in a unit vector means the facing is more than 30 degrees out of the plane x
    // = 0.
    EXPECT_GT(gunman.transform().forward().x, 0.5f);

    hold(gunman, {1.5f, 0.0f, 0.0f}, 2);
    EXPECT_EQ(f.state(gunman), "Pistol_Shoot");
    EXPECT_EQ(f.agent(gunman).speed, 0.0f);
}

// --- hearing --------------------------------------------------------------------------------

TEST_F(ArmedEnemies, OneHeardShotKeepsTheAlertRangesForTheRestOfTheLevel) {
    ShootingAI& guard = f.enemy<ShootingAI>("ShootingAI", {0.0f, 0.0f, 0.0f});
    guard.threat = true;  // awake, but it has not noticed the player
    w.frame();
    // 15 units is outside the volume, so the guard stays unaware and idle even though a guard that
    // has noticed the player chases from there.
    hold(guard, {15.0f, 0.0f, 0.0f}, 3);
    ASSERT_FALSE(guard.RunOnShot);
    ASSERT_EQ(f.state(guard), "Idle") << "not noticed: no chase";

    shooter::WeaponManager::shoot = true;
    hold(guard, {15.0f, 0.0f, 0.0f}, 1);
    EXPECT_TRUE(guard.RunOnShot) << "hearing reaches exactly gunShotHearDistance";
    // Lowered by hand after one frame, so what follows rests on that one heard shot.
    shooter::WeaponManager::shoot = false;

    // gunfiredfalse runs after 5 s; nothing clears the alert without a hit.
    const std::size_t farBefore = w.log().count("far");
    // 60 * 30 frames are about 30 s, far past the 5 s timer. That timer lowers the shared shot
    // flag and leaves RunOnShot alone. At 50 units an enemy without the alert would write far and
    // give up.
    hold(guard, {50.0f, 0.0f, 0.0f}, 60 * 30);
    EXPECT_TRUE(guard.RunOnShot);
    EXPECT_EQ(f.state(guard), "RunAim") << "the alert chases from up to 100 units";
    EXPECT_LT(flatDistance(f.agent(guard).destination(), playerPosition()), 1e-3f);
    EXPECT_EQ(w.log().count("far"), farBefore) << "the alert ends the step before the far test";

    // The alert still gives way to shooting once the player is close.
    hold(guard, {5.0f, 0.0f, 0.0f}, 2);
    EXPECT_EQ(f.state(guard), "Pistol_Shoot");
}

TEST_F(ArmedEnemies, HearingLowersTheClassWideFlagFiveSecondsLaterForEveryone) {
    ZombieAI1& near = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f});
    ZombieAI1& far = f.enemy<ZombieAI1>("ZombieAI1", {40.0f, 0.0f, 0.0f});
    w.frame();
    // The player ends up at x = 14, which is 14 units from near and 40 - 14 = 26 from far.
    f.placePlayer(near, {14.0f, 0.0f, 0.0f});
    shooter::WeaponManager::shoot = true;
    w.frame();
    EXPECT_TRUE(near.RunOnShot);
    EXPECT_FALSE(far.RunOnShot) << "26 units is beyond hearing";
    // One frame plus 4.9 s is still short of the 5 s timer; another 0.2 s passes it. The flag is
    // static, so the timer of the one enemy that heard the shot ends it for the others too.
    w.run(4.9);
    EXPECT_TRUE(shooter::WeaponManager::shoot);
    w.run(0.2);
    EXPECT_FALSE(shooter::WeaponManager::shoot);
}

TEST_F(ArmedEnemies, AnAlertEndsFiveSecondsAfterAHitTakenBeforeTheShotWasHeard) {
    ZombieAI1& gunman = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f});
    gunman.Health = 100;
    w.frame();
    // The hit starts a 5 s timer that clears RunOnShot, whether or not the alert is up by then.
    gunman.Damage(10);
    EXPECT_FALSE(gunman.RunOnShot) << "a hit alone does not alert";
    w.run(3.0);
    shooter::WeaponManager::shoot = true;
    hold(gunman, {10.0f, 0.0f, 0.0f}, 1);
    // Left raised, the flag could be heard again and bring the alert back after the reset.
    shooter::WeaponManager::shoot = false;
    ASSERT_TRUE(gunman.RunOnShot);
    // Counted from the hit, the shot is heard at about 3.0 s, this hold ends near 4.0 s and the
    // next just past 5.0 s. A reset counted from the shot would not come before 8 s.
    hold(gunman, {10.0f, 0.0f, 0.0f}, 60);
    EXPECT_TRUE(gunman.RunOnShot);
    hold(gunman, {10.0f, 0.0f, 0.0f}, 60);
    EXPECT_FALSE(gunman.RunOnShot) << "the hit's runOnShotFalse, 5 s after the hit";
}

// --- hits and death -------------------------------------------------------------------------

TEST_F(ArmedEnemies, AHitStopsTheGuardUntilTheReactionClipCallsNavmeshTrue) {
    ShootingAI& guard = f.enemy<ShootingAI>("ShootingAI", {0.0f, 0.0f, 0.0f});
    guard.Health = 100;
    w.frame();
    // 15 units is outside the volume but within chase range, so it is the hit that sets threat and
    // detected.
    f.placePlayer(guard, {15.0f, 0.0f, 0.0f});
    guard.Damage(30);
    EXPECT_TRUE(guard.threat);
    EXPECT_TRUE(guard.detected);
    EXPECT_FALSE(guard.RunOnShot) << "a hit alone does not alert";
    EXPECT_EQ(guard.Health, 70);
    EXPECT_FALSE(f.agent(guard).enabled());
    EXPECT_EQ(f.state(guard), "reaction_hard");

    // The checks at 0.5 s and 0.7 s bracket the end of the reaction clip, whose event enables the
    // agent again. The brain then needs one more frame to start the chase.
    w.run(0.5);
    EXPECT_FALSE(f.agent(guard).enabled());
    EXPECT_FALSE(f.agent(guard).hasPath()) << "stopped: no chase while the agent is off";
    w.run(0.2);
    EXPECT_TRUE(f.agent(guard).enabled()) << "the clip's end event switched it back on";
    w.frame();
    EXPECT_EQ(f.state(guard), "RunAim");
}

TEST_F(ArmedEnemies, ZombieAI1KeepsGoingWhenHit) {
    ZombieAI1& gunman = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f});
    gunman.Health = 100;
    w.frame();
    // Unlike ShootingAI, this enemy keeps its agent enabled through a hit.
    gunman.Damage(30);
    EXPECT_EQ(gunman.Health, 70);
    EXPECT_TRUE(f.agent(gunman).enabled());
    EXPECT_TRUE(gunman.detected);
}

// The kind of enemy and where in its death sequence OnDeath is raised relative to switching off
// the colliders.
struct DeathCase {
    const char* kind;
    // Whether the colliders were still active when OnDeath ran.
    bool collidersUpDuringOnDeath;
};

TEST_F(ArmedEnemies, DeathSwitchesTheEnemyOffInItsOwnOrderAndLaterHitsRunItAgain) {
    for (const DeathCase c : {DeathCase{"ShootingAI", true}, DeathCase{"ZombieAI1", false}}) {
        SCOPED_TRACE(c.kind);
        test::TestWorld world;
        ArmedEnemyFixture level(world);
        // The cast gives both branches a common type. ShootingAI and ZombieAI1 are siblings, and
        // without it the conditional would not compile.
        ShootingEnemy& enemy =
            std::string(c.kind) == "ShootingAI"
                ? static_cast<ShootingEnemy&>(level.enemy<ShootingAI>(c.kind, {0.0f, 0.0f, 0.0f}))
                : level.enemy<ZombieAI1>(c.kind, {0.0f, 0.0f, 0.0f});
        enemy.Health = 20;
        world.frame();
        engine::GameObject* body = enemy.colliders.at(0).get();
        ASSERT_NE(body, nullptr);
        // The content's OnDeath switches the whole enemy off; listen in before that.
        int deaths = 0;
        bool bodyUp = false;
        // The collider's state is sampled inside the callback because it is off for both kinds
        // once Damage returns.
        enemy.OnDeath.addListener([&] {
            ++deaths;
            bodyUp = body->activeSelf();
        });
        // Health goes 20, 5, -10: the first hit leaves the enemy alive and the second kills it.
        // The third, on a switched-off enemy, raises OnDeath once more, so listeners must cope
        // with repeated calls.
        enemy.Damage(15);
        EXPECT_EQ(deaths, 0);
        enemy.Damage(15);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(bodyUp, c.collidersUpDuringOnDeath);
        EXPECT_FALSE(body->activeSelf());
        EXPECT_FALSE(level.agent(enemy).enabled());
        EXPECT_FALSE(enemy.getComponent<engine::Animator>()->enabled());
        EXPECT_FALSE(enemy.gameObject().activeSelf()) << "the content's OnDeath: Deactivate";
        enemy.Damage(15);
        EXPECT_EQ(deaths, 2) << "a hit on the dead runs Die again";
    }
}

// --- patrol ---------------------------------------------------------------------------------

TEST_F(ArmedEnemies, TheHowlAlwaysPlaysAtFullVolumeTheGrowlQuieterAndNotOverItself) {
    for (const char* kind : {"ShootingAI", "ZombieAI1"}) {
        SCOPED_TRACE(kind);
        test::TestWorld world;
        ArmedEnemyFixture level(world);
        ShootingEnemy& enemy = level.enemy<ShootingEnemy>(kind, {0.0f, 0.0f, 0.0f});
        world.frame();
        engine::AudioSource& voice = *enemy.getComponent<engine::AudioSource>();
        ASSERT_FALSE(voice.isPlaying());

        // A growl sets the volume first and then plays only if the source is silent. A howl sets
        // full volume and plays regardless.
        enemy.playGrowlSound();
        EXPECT_FLOAT_EQ(voice.volume, 0.7f);
        EXPECT_EQ(voice.oneShotCount(), 1u);
        enemy.playGrowlSound();
        EXPECT_EQ(voice.oneShotCount(), 1u) << "no growl over a sound still playing";

        enemy.playHowlSound();
        EXPECT_FLOAT_EQ(voice.volume, 1.0f);
        EXPECT_EQ(voice.oneShotCount(), 2u) << "the howl plays whatever plays";
        enemy.playGrowlSound();
        EXPECT_FLOAT_EQ(voice.volume, 0.7f) << "the volume is set even when the growl is skipped";
        EXPECT_EQ(voice.oneShotCount(), 2u);

        world.run(2.0);  // the content's growl and howl are over
        ASSERT_FALSE(voice.isPlaying());
        enemy.playGrowlSound();
        // The count is 1 and not 3 because it covers sounds still playing, and the earlier growl
        // and howl have ended.
        EXPECT_EQ(voice.oneShotCount(), 1u);
    }
}

TEST_F(ArmedEnemies, PatrolPausesFiveSecondsThenWalksThePointsAndNamesItself) {
    ZombieAI1& gunman = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f},
                                           {{12.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}});
    // 4.9 s and then 5.1 s bracket the first pause of 5 s.
    w.run(4.9);
    EXPECT_FALSE(f.agent(gunman).hasPath());
    EXPECT_EQ(f.state(gunman), "Idle");
    w.run(0.2);
    EXPECT_EQ(w.log().count("WAlkZombieAI1"), 1u);
    EXPECT_FLOAT_EQ(f.agent(gunman).speed, 1.5f);
    EXPECT_EQ(f.agent(gunman).destination().x, 12.0f);
    // The animator shows the walk one frame after the destination is set. The index already names
    // the next point, so it reads 1 while the enemy walks to point 0.
    w.frame();
    EXPECT_EQ(f.state(gunman), "RelaxedWalk");
    EXPECT_EQ(gunman.WalkDestinationPoints, 1);
}

TEST_F(ArmedEnemies, WhileThePlayerIsDeadTheyOnlyPatrolEvenWithTheAgentOff) {
    ShootingAI& guard = awakeGuard();
    f.placePlayer(guard, {3.0f, 0.0f, 0.0f});
    w.frame();
    ASSERT_EQ(f.state(guard), "Pistol_Shoot");
    f.player->setHealth(0.0f);
    shooter::WeaponManager::shoot = true;
    // The hit switches the agent off, so the idle state below can come only from a step that
    // handles the dead player before it looks at the agent.
    guard.Damage(10);
    ASSERT_FALSE(f.agent(guard).enabled());
    // Cleared here so that the lines checked below come from the one frame after the player's
    // death.
    w.log().clear();
    w.frame();
    EXPECT_EQ(f.state(guard), "Idle") << "the dead-player patrol runs before the agent test";
    EXPECT_FALSE(guard.RunOnShot) << "nor does it listen";
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(ArmedEnemies, WithThePlayerDeadZombieAI1CrossFadesIntoItsPatrolWhereShootingAISwitches) {
    ShootingAI& guard = awakeGuard();
    ZombieAI1& gunman = f.enemy<ZombieAI1>("ZombieAI1", {0.0f, 0.0f, 0.0f});
    // Both enemies stand at the origin, so 1.5 units is within the shooting distance of each, 10
    // and 2.
    f.placePlayer(guard, {1.5f, 0.0f, 0.0f});
    w.frame();
    ASSERT_EQ(f.state(guard), "Pistol_Shoot");
    ASSERT_EQ(f.state(gunman), "Pistol_Shoot");
    f.player->setHealth(0.0f);
    w.frame();
    EXPECT_EQ(f.state(guard), "Idle");
    EXPECT_FALSE(guard.getComponent<engine::Animator>()->isInTransition());
    const auto& gunmanAnimator = *gunman.getComponent<engine::Animator>();
    EXPECT_TRUE(gunmanAnimator.isInTransition());
    EXPECT_EQ(gunmanAnimator.nextStateName(), "Idle");
    EXPECT_EQ(f.agent(gunman).speed, 0.0f) << "pausing where it stands";
    // The cross-fade lasts half of the 1 s shooting clip, so 0.6 s is enough to complete it.
    w.run(0.6);
    EXPECT_EQ(f.state(gunman), "Idle") << "half a clip of the 1 s shooting state later";
}

}  // namespace
