/*
 * Steps the soldier's brain through a test world and checks which behaviour it picks: chase,
 * strike, investigation, patrol or none. The usual path is to make the enemy, run 0.25 s so that
 * its player search is over, place the player, step frames, then read the brain's fields, its
 * agent and the log. The logged behaviour names are the trace of what ran, so several tests clear
 * the log after their setup. Cases that need a fresh history or another player setup build a world
 * of their own.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/debug/DebugDraw.h"
#include "game/enemies/NewEnemyAi.h"
#include "game/enemies/RagdollHelper.h"
#include "tests/game/enemies/ArmedEnemyFixture.h"

namespace {

using engine::Vec3;
using test::ArmedEnemyFixture;
using test::flatDistance;

/// The content's soldier at the origin facing +Z (view cone of 60 degrees either side, 12 deep),
/// with the player known (its 0.2 s search has run).
struct Soldier : ::testing::Test {
    NewEnemyAi& soldier(std::vector<Vec3> walkPoints = {}) {
        NewEnemyAi& s = f.enemy<NewEnemyAi>("NewEnemyAi", {0.0f, 0.0f, 0.0f}, walkPoints);
        s.Health = 100;
        return s;
    }
    void findPlayer(NewEnemyAi& s) {
        w.run(0.25);
        ASSERT_EQ(s.Player.get(), f.playerObject);
    }
    // Places the player anew before each frame, so the offset from the soldier stays the same even
    // while it walks towards him.
    void hold(const NewEnemyAi& s, Vec3 offset, int frames) {
        for (int i = 0; i < frames; ++i) {
            f.placePlayer(s, offset);
            w.frame();
        }
    }
    engine::GameObject& wall(Vec3 at, Vec3 size) {
        engine::GameObject& object = w.object("BrickWall");
        object.transform().setPosition(at);
        object.addComponent<engine::BoxCollider>().size = size;
        return object;
    }
    Vec3 playerPosition() const { return f.playerObject->transform().position(); }

    test::TestWorld w;
    ArmedEnemyFixture f{w};
};

TEST_F(Soldier, SeesAPlayerAheadAndChasesButNotThroughAWallWhoseNameItLogs) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    hold(s, {0.0f, 0.0f, 8.0f}, 2);
    EXPECT_TRUE(s.isInFov);
    EXPECT_GT(w.log().count("Carlos"), 0u) << "the ray's hit is logged by name";
    EXPECT_GT(w.log().count("in chase 2"), 0u);
    EXPECT_FLOAT_EQ(f.agent(s).speed, 3.5f);
    EXPECT_FLOAT_EQ(s.chaseTime, 5.0f);

    test::TestWorld world;
    ArmedEnemyFixture level(world);
    NewEnemyAi& blocked = level.enemy<NewEnemyAi>("NewEnemyAi", {0.0f, 0.0f, 0.0f});
    engine::GameObject& brick = world.object("BrickWall");
    // Centred at z 4 and 0.5 deep, the wall fills z 3.75 to 4.25, half way to the player at 8, and
    // reaches from y -0.5 to 2.5.
    brick.transform().setPosition({0.0f, 1.0f, 4.0f});
    brick.addComponent<engine::BoxCollider>().size = {6.0f, 3.0f, 0.5f};
    world.run(0.25);
    for (int i = 0; i < 3; ++i) {
        level.placePlayer(blocked, {0.0f, 0.0f, 8.0f});
        world.frame();
    }
    EXPECT_FALSE(blocked.isInFov);
    EXPECT_EQ(world.log().count("BrickWall"), 3u);
    EXPECT_EQ(world.log().count("in chase 2"), 0u);
    EXPECT_GT(world.log().count("in Patrol"), 0u);
}

struct SightCase {
    const char* where;
    Vec3 offset;
    bool seen;
};

TEST_F(Soldier, TheViewConeIsTheAngleOnTheFlatAndTheRadius) {
    // The angled cases stay 6 units away, so only the angle can decide: at 59 degrees x and z are
    // about 5.14 and 3.09, at 61 degrees about 5.25 and 2.91, either side of the 60 degree edge.
    // The player at 13 straight ahead fails on the radius of 12 alone.
    const SightCase cases[] = {
        {"ahead", {0.0f, 0.0f, 6.0f}, true},
        {"59 degrees off",
         {6.0f * std::sin(glm::radians(59.0f)), 0.0f, 6.0f * std::cos(glm::radians(59.0f))},
         true},
        {"61 degrees off",
         {6.0f * std::sin(glm::radians(61.0f)), 0.0f, 6.0f * std::cos(glm::radians(61.0f))},
         false},
        {"beyond the radius", {0.0f, 0.0f, 13.0f}, false},
        {"behind", {0.0f, 0.0f, -6.0f}, false},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.where);
        test::TestWorld world;
        ArmedEnemyFixture level(world);
        NewEnemyAi& s = level.enemy<NewEnemyAi>("NewEnemyAi", {0.0f, 0.0f, 0.0f});
        world.run(0.25);
        level.placePlayer(s, c.offset);
        world.frame();
        EXPECT_EQ(s.isInFov, c.seen);
    }
}

TEST_F(Soldier, APlayerTwoUnitsBehindItsBackLeavesItDoingNothing) {
    // The walking point gives a patrol somewhere to go, so the missing path below means that no
    // patrol ran, not that it had no target.
    NewEnemyAi& s = soldier({{10.0f, 0.0f, 0.0f}});
    findPlayer(s);
    const float pause = s.Timeleft;
    w.log().clear();
    hold(s, {0.0f, 0.0f, -2.0f}, 30);
    EXPECT_FALSE(s.isInFov);
    EXPECT_TRUE(w.log().lines().empty()) << "no behaviour ran, so nothing was logged";
    EXPECT_EQ(s.Timeleft, pause) << "not even the patrol pause counts down";
    EXPECT_FALSE(f.agent(s).hasPath());
}

TEST_F(Soldier, SeenAtArmsLengthItStrikesAndStaysStillUntilNAVMeshEnable) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    // Half a unit is under the limit of one, so a single frame is enough to start the strike,
    // which also turns the agent off.
    hold(s, {0.0f, 0.0f, 0.5f}, 1);
    EXPECT_EQ(w.log().count("in Attack"), 1u);
    EXPECT_FALSE(f.agent(s).enabled());
    EXPECT_EQ(f.agent(s).speed, 0.0f);
    EXPECT_TRUE(s.getComponent<engine::Animator>()->getBool("isAttack"));

    // The content's attack clip lands the blow half way and calls NAVMeshEnable at its end.
    hold(s, {0.0f, 0.0f, 0.5f}, 40);
    EXPECT_EQ(w.log().count("in Attack"), 1u) << "idle while the agent is off";
    EXPECT_EQ(f.player->currentHealth, 90.0f) << "the blow landed once";
    EXPECT_FALSE(f.agent(s).enabled());
    // These frames, 66 in all with those above, carry the clip past its end. Its event turns the
    // agent on again, and the brain, with the player still half a unit ahead, strikes a second
    // time.
    hold(s, {0.0f, 0.0f, 0.5f}, 25);
    EXPECT_EQ(w.log().count("in Attack"), 2u) << "NAVMeshEnable let the brain strike again";

    s.NAVMeshEnable();
    EXPECT_TRUE(f.agent(s).enabled());
}

TEST_F(Soldier, SeenAtExactlyOneUnitItNeitherChasesNorStrikes) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    w.log().clear();
    // A chase needs more than one unit and a strike less, so the exact value falls between the two
    // and starts neither.
    hold(s, {0.0f, 0.0f, 1.0f}, 5);
    EXPECT_TRUE(s.isInFov);
    EXPECT_EQ(w.log().count("in chase 2"), 0u);
    EXPECT_EQ(w.log().count("in Attack"), 0u);
    EXPECT_TRUE(f.agent(s).enabled());
}

TEST_F(Soldier, AfterLosingSightItFollowsThePlayersRealPositionForFiveSeconds) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    hold(s, {0.0f, 0.0f, 8.0f}, 2);
    ASSERT_TRUE(s.isInFov);
    w.log().clear();

    // Out of the cone (far behind), moving about: the chase follows where the player is.
    const Vec3 hidden[] = {{-20.0f, 0.0f, -15.0f}, {-25.0f, 0.0f, 10.0f}, {-30.0f, 0.0f, -5.0f}};
    // Sets world positions instead of using `hold`, whose offset would move along with the
    // soldier. The spots lie 25 to 30 units from its start, far beyond the view radius of 12, so
    // only the remaining chase time keeps it going.
    for (const Vec3 at : hidden) {
        for (int i = 0; i < 30; ++i) {
            f.playerObject->transform().setPosition(at);
            w.frame();
        }
        EXPECT_FALSE(s.isInFov);
        EXPECT_LT(flatDistance(f.agent(s).destination(), at), 1e-3f);
    }
    EXPECT_GT(w.log().count("in chase 1"), 80u);
    EXPECT_EQ(w.log().count("in Patrol"), 0u);
    // Together with the 90 frames above this outlasts the 5 seconds of chase time left by the last
    // sight.
    w.run(3.6);
    EXPECT_LE(s.chaseTime, 0.0f);
    EXPECT_GT(w.log().count("in Patrol"), 0u) << "chase time ran out";
    const std::size_t chased = w.log().count("in chase 1");
    w.run(0.5);
    EXPECT_EQ(w.log().count("in chase 1"), chased);
}

TEST_F(Soldier, AHeardSoundIsWalkedToFirstThenItPatrols) {
    NewEnemyAi& s = soldier({{-10.0f, 0.0f, 0.0f}});
    engine::GameObject& spot = w.object("noise");
    spot.transform().setPosition({12.0f, 0.0f, 0.0f});
    s.heardSoundPosition = &spot;
    s.heardSound = true;
    findPlayer(s);
    w.log().clear();
    w.frame();
    EXPECT_EQ(w.log().count("in investigation"), 1u);
    EXPECT_LT(flatDistance(f.agent(s).destination(), spot.transform().position()), 1e-3f);
    EXPECT_FLOAT_EQ(f.agent(s).speed, 1.5f);
    EXPECT_EQ(w.log().count("in Patrol"), 0u);

    // 12 units at speed 1.5 take 8 s, plus 1 s to spare. Arrival already counts within 2 units,
    // after about 10 / 1.5 = 6.7 s, so the patrol has begun by the time of the checks.
    w.run(12.0 / 1.5 + 1.0);
    EXPECT_FALSE(s.heardSound) << "cleared on arrival within 2 units";
    EXPECT_LT(flatDistance(s.transform().position(), spot.transform().position()), 2.0f);
    bool loggedDistance = false;
    for (const engine::LogLine& line : w.log().lines()) {
        char* end = nullptr;
        const float value = std::strtof(line.text.str().c_str(), &end);
        // A line counts only if strtof read all of it: `*end` must be the terminator, and `end`
        // must have moved, which rules out an empty line. Each such line overwrites the flag, so
        // the last number decides.
        if (end && *end == '\0' && end != line.text.str().c_str()) {
            loggedDistance = value < 2.0f;
        }
    }
    EXPECT_TRUE(loggedDistance) << "the arrival writes the distance as a bare number";
    EXPECT_GT(w.log().count("in Patrol"), 0u);
    w.run(6.0);
    EXPECT_LT(flatDistance(f.agent(s).destination(), {-10.0f, 0.0f, 0.0f}), 1e-3f)
        << "then off to its walking point";
}

TEST_F(Soldier, UntilThePlayerIsKnownItDoesNothingAndAPlayerSetInTheSceneIsKept) {
    NewEnemyAi& unknown = soldier();
    hold(unknown, {0.0f, 0.0f, 6.0f}, 5);
    EXPECT_EQ(unknown.Player.get(), nullptr);
    EXPECT_TRUE(w.log().lines().empty()) << "no sight test, no behaviour before the search";
    EXPECT_FALSE(f.agent(unknown).hasPath());

    // A scene that names the player itself, in a level where no object is tagged "Player".
    test::TestWorld world;
    ArmedEnemyFixture level(world);
    // Without the tag the search finds no one, so the reference set by hand is the only source of
    // the player.
    level.playerObject->setTag("Untagged");
    NewEnemyAi& named = level.enemy<NewEnemyAi>("NewEnemyAi", {0.0f, 0.0f, 0.0f});
    named.Player = level.playerObject;
    level.placePlayer(named, {0.0f, 0.0f, 6.0f});
    world.frames(3);
    // Makes sure that the sighting below happens before the search at 0.2 s and so cannot be owed
    // to it.
    ASSERT_LT(world.world.time().timeSinceStart, 0.2);
    EXPECT_TRUE(named.isInFov) << "seen before the search";
    world.run(0.5);
    EXPECT_EQ(named.Player.get(), level.playerObject) << "a search that finds no one keeps it";
    EXPECT_TRUE(named.isInFov);
    EXPECT_GT(world.log().count("in chase 2"), 3u);
}

TEST_F(Soldier, DeathSwitchesItOffAndGetupBringsItBackThroughTheRagdollHelper) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    int deaths = 0, getups = 0;
    bool switchedOffBeforeOnDeath = false;
    // The listener looks at agent and animator while OnDeath is being raised; once Damage has
    // returned, both are off and the order could no longer be told.
    s.OnDeath.addListener([&] {
        ++deaths;
        switchedOffBeforeOnDeath =
            !f.agent(s).enabled() || !s.getComponent<engine::Animator>()->enabled();
    });
    s.OnGetup.addListener([&] { ++getups; });
    // 60 from 100 leaves 40, so there is no death yet; the next 60 goes past zero.
    s.Damage(60);
    EXPECT_EQ(deaths, 0);
    s.Damage(60);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(switchedOffBeforeOnDeath) << "OnDeath runs first, then agent and animator go off";
    EXPECT_FALSE(f.agent(s).enabled());
    EXPECT_FALSE(s.getComponent<engine::Animator>()->enabled());
    s.Damage(5);
    EXPECT_EQ(deaths, 2) << "a hit on the dead runs Die again";

    s.getup();
    w.frame();
    EXPECT_EQ(s.Health, 100);
    EXPECT_TRUE(f.agent(s).enabled());
    EXPECT_EQ(getups, 1);
    EXPECT_TRUE(s.getComponent<engine::Animator>()->enabled()) << "the get-up re-enables it";
    EXPECT_TRUE(s.getComponent<RagdollHelper>()->ragdolled()) << "blending back to animation";
}

TEST_F(Soldier, TheSightTestDrawsForAListenerOnly) {
    NewEnemyAi& s = soldier();
    findPlayer(s);
    auto& draw = w.world.service<engine::DebugDraw>();
    std::vector<engine::DebugShape> frame;
    hold(s, {0.0f, 0.0f, 8.0f}, 1);
    EXPECT_TRUE(draw.frameShapes().empty());

    const auto id = draw.listen([&](std::uint64_t, std::span<const engine::DebugShape> shapes) {
        frame.assign(shapes.begin(), shapes.end());
    });
    hold(s, {0.0f, 0.0f, 8.0f}, 1);
    ASSERT_EQ(frame.size(), 5u) << "sphere, two cone edges, the line to the player, the view";
    EXPECT_EQ(frame[0].kind, engine::DebugShape::Kind::Sphere);
    EXPECT_FLOAT_EQ(frame[0].radius, s.MaxRadius);
    const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    const engine::Color green{0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(frame[3].color, red) << "seen";
    EXPECT_LT(glm::distance(frame[3].to, playerPosition()), 1e-4f);

    hold(s, {0.0f, 0.0f, -8.0f}, 1);
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_EQ(frame[3].color, green) << "not seen";
    // The callback refers to the local `frame`, while the world is a fixture member that outlives
    // this body, so the listener has to be removed first.
    draw.unlisten(id);
}

}  // namespace
