/*
 * Entering the volume makes toggleFloorLights activate one floor and then deactivate the other,
 * and the volume stays for further entries. That order decides the two edge cases below.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/toggleFloorLights.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

TEST(toggleFloorLights, ActivatesOneFloorAndDeactivatesTheOtherOnEveryEntry) {
    test::PlayerVolumeFixture f;
    auto& lit = f.w.object("lit floor");
    auto& dark = f.w.object("dark floor");
    lit.setActive(false);
    auto& toggle = f.add<toggleFloorLights>();
    toggle.floorToActivate = &lit;
    toggle.floorToDeactivate = &dark;
    for (int round = 0; round < 2; ++round) {
        f.enter();
        EXPECT_TRUE(lit.activeSelf());
        EXPECT_FALSE(dark.activeSelf());
        // Both floors go back to their starting state, so the second entry has to do the work
        // again.
        lit.setActive(false);
        dark.setActive(true);
        f.leave();
    }
    EXPECT_NE(f.w.world.find("volume"), nullptr);
}

TEST(toggleFloorLights, TheSameObjectInBothFieldsEndsInactive) {
    for (bool startActive : {true, false}) {
        test::PlayerVolumeFixture f;
        auto& floor = f.w.object("floor");
        floor.setActive(startActive);
        auto& toggle = f.add<toggleFloorLights>();
        // Deactivation comes second, so it wins whatever state the floor started in.
        toggle.floorToActivate = &floor;
        toggle.floorToDeactivate = &floor;
        f.enter();
        EXPECT_FALSE(floor.activeSelf());
    }
}

TEST(toggleFloorLights, AnUnsetFloorToActivateStopsBeforeTheDeactivation) {
    test::PlayerVolumeFixture f;
    auto& dark = f.w.object("dark floor");
    // With floorToActivate unset, the reaction ends with one error before it reaches the dark
    // floor.
    f.add<toggleFloorLights>().floorToDeactivate = &dark;
    f.enter();
    EXPECT_TRUE(dark.activeSelf());
    EXPECT_EQ(f.w.log().errorCount(), 1u);
}

}  // namespace
