/*
 * The player enters a volume whose setActiveOnTriggerEnter gives the listed objects one active
 * state and then, unless selfDestroy is off, destroys its own object. The tests look the volume up
 * by name to see whether it survived, and read the log for errors. List order matters, because an
 * unset entry ends the reaction at that point.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/setActiveOnTriggerEnter.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

struct setActiveOnTriggerEnterTest : ::testing::Test {
    bool volumeExists() { return f.w.world.find("volume") != nullptr; }

    test::PlayerVolumeFixture f;
    setActiveOnTriggerEnter& switcher = f.add<setActiveOnTriggerEnter>();
};

TEST_F(setActiveOnTriggerEnterTest, SetsEveryObjectThenRemovesItself) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "activating" : "deactivating");
        // The first round destroys its volume, so each round needs a fixture of its own.
        test::PlayerVolumeFixture g;
        auto& s = g.add<setActiveOnTriggerEnter>();
        auto& a = g.w.object("a");
        auto& b = g.w.object("b");
        // Starts from the opposite state, so that a reaction that did nothing would fail.
        a.setActive(!active);
        b.setActive(!active);
        s.objectsToSet = {&a, &b};
        s.active = active;
        g.enter();
        EXPECT_EQ(a.activeSelf(), active);
        EXPECT_EQ(b.activeSelf(), active);
        EXPECT_EQ(g.w.world.find("volume"), nullptr);
    }
}

TEST_F(setActiveOnTriggerEnterTest, AnEmptyListOnlyRemovesItsOwnObject) {
    auto& bystander = f.w.object("bystander");
    f.enter();
    EXPECT_FALSE(volumeExists());
    EXPECT_TRUE(bystander.activeSelf());
    EXPECT_EQ(f.w.log().errorCount(), 0u);
}

TEST_F(setActiveOnTriggerEnterTest, WithoutSelfDestroyItActsOnEveryEntry) {
    auto& door = f.w.object("door");
    switcher.objectsToSet = {&door};
    switcher.active = false;
    switcher.selfDestroy = false;
    f.enter();
    EXPECT_FALSE(door.activeSelf());
    // Undoes the first reaction, so only a second one can make the door inactive again.
    door.setActive(true);
    f.leave();
    f.enter();
    EXPECT_FALSE(door.activeSelf());
    EXPECT_TRUE(volumeExists());
}

TEST_F(setActiveOnTriggerEnterTest, AnUnsetEntryStopsTheReactionThere) {
    auto& first = f.w.object("first");
    auto& last = f.w.object("last");
    // The gap in the middle shows both sides: the first object is switched off, the last is never
    // reached.
    switcher.objectsToSet = {&first, nullptr, &last};
    switcher.active = false;
    f.enter();
    EXPECT_FALSE(first.activeSelf());
    EXPECT_TRUE(last.activeSelf());
    EXPECT_TRUE(volumeExists()) << "the reaction stopped before the destroy";
    EXPECT_EQ(f.w.log().errorCount(), 1u);
}

}  // namespace
