/*
 * Checks that a player walking into the volume swaps the running level for the scene with the
 * given build index, and that an unknown index leaves the level open and logs one error. The build
 * list is set up on the fixture's own world before the player enters.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/NextLevel.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"
#include "tests/support/LevelScenes.h"

namespace {

TEST(NextLevel, ThePlayersEntryLoadsTheSceneAtOnceInPlaceOfTheLevel) {
    test::PlayerVolumeFixture f;
    test::LevelScenes build(f.w.world);
    f.add<NextLevel>().levelIndex = test::LevelScenes::kLevel2Index;
    f.enter();
    EXPECT_EQ(build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel2Index);
    EXPECT_NE(build.marker("Level2"), nullptr);
    EXPECT_EQ(f.w.world.find("volume"), nullptr) << "the old scene is gone";
}

TEST(NextLevel, AnIndexOutsideTheBuildListChangesNothing) {
    test::PlayerVolumeFixture f;
    test::LevelScenes build(f.w.world);
    // Read before the entry, so the test does not depend on which index the starting scene has.
    const int before = build.scenes().activeSceneBuildIndex();
    f.add<NextLevel>().levelIndex = 42;
    f.enter();
    EXPECT_EQ(build.scenes().activeSceneBuildIndex(), before);
    EXPECT_NE(f.w.world.find("volume"), nullptr) << "the level is still open";
    EXPECT_EQ(f.w.log().errorCount(), 1u) << "the scene manager names the unknown index";
}

}  // namespace
