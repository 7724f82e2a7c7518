/*
 * Checks that volume components react to a body tagged as the player and to no other. The event
 * components share a table of cases, each of which adds its component to a fresh fixture and
 * counts events. The components that switch objects are tested together on one volume, by looking
 * at the state of the objects they would change.
 */
#include <functional>

#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "game/scripting/Objectivetrigger.h"
#include "game/scripting/nextObjetive.h"
#include "game/scripting/setActiveOnTriggerEnter.h"
#include "game/scripting/setParentOnTriggerEnter.h"
#include "game/scripting/test.h"
#include "game/scripting/toggleFloorLights.h"
#include "game/scripting/trigger.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

// The player-entry events, each wired so that `fired` counts every event it fires.
struct Case {
    const char* name;
    // Adds the component to the fixture's volume and keeps a reference to the counter, so the
    // counter must live as long as events can fire.
    std::function<void(test::PlayerVolumeFixture&, int& fired)> setUp;
};

const Case kCases[] = {
    {"trigger",
     [](auto& f, int& fired) { f.template add<trigger>().OnEnter.addListener([&] { ++fired; }); }},
    {"test",
     [](auto& f, int& fired) {
         // Written with its namespace because plain test is also the namespace of the fixtures.
         f.template add<scripting::test>().OnPlayerEnter.addListener([&] { ++fired; });
     }},
    {"Objectivetrigger",
     [](auto& f, int& fired) {
         auto& o = f.template add<Objectivetrigger>();
         // With this set, a wrongly accepted body would also remove the volume, which the test
         // checks besides the count.
         o.DestroyOnTrigger = true;
         o.onTriggerEnter.addListener([&] { ++fired; });
         o.onTriggerExit.addListener([&] { ++fired; });
     }},
};

TEST(PlayerVolume, BodiesNotTaggedPlayerChangeNothing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::PlayerVolumeFixture f;
        int fired = 0;
        c.setUp(f, fired);
        // The lower-case "player" shows that the tag must match in case as well.
        for (const char* tag : {"Untagged", "Zombie", "player", "DoorOpenEnemy"}) {
            auto& other = f.body(tag);
            f.enter(other);
            f.leave(other);
        }
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(f.volume.activeSelf());
        EXPECT_EQ(f.w.world.find("volume"), &f.volume) << "the volume is still there";
    }
}

TEST(PlayerVolume, SwitchesIgnoreBodiesNotTaggedPlayer) {
    test::PlayerVolumeFixture f;
    auto& shown = f.w.object("shown");
    // The objects start in the state opposite to the one their switch would give them: the one to
    // activate is off and the one to deactivate is on. An accepted zombie would therefore leave a
    // visible change.
    shown.setActive(false);
    auto& hidden = f.w.object("hidden");
    auto& moved = f.w.object("moved");
    auto& newParent = f.w.object("new parent");
    auto& ui = f.w.object("ui");
    ui.addComponent<engine::CanvasGroup>();
    auto& panel = f.w.object("panel");
    panel.setActive(false);
    f.add<setActiveOnTriggerEnter>().objectsToSet = {&shown};
    auto& parent = f.add<setParentOnTriggerEnter>();
    parent.parentObject = &moved;
    parent.parentTo = &newParent;
    auto& floors = f.add<toggleFloorLights>();
    floors.floorToActivate = &shown;
    floors.floorToDeactivate = &hidden;
    auto& objective = f.add<nextObjetive>();
    objective.Ui = &ui;
    objective.continuePanel = &panel;

    auto& zombie = f.body("Zombie");
    f.enter(zombie);
    f.leave(zombie);
    EXPECT_FALSE(shown.activeSelf());
    EXPECT_TRUE(hidden.activeSelf());
    EXPECT_EQ(moved.parent(), nullptr);
    EXPECT_FLOAT_EQ(ui.getComponent<engine::CanvasGroup>()->alpha, 1.0f);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(f.volume.activeSelf());
    EXPECT_EQ(f.w.world.find("volume"), &f.volume);
}

TEST(PlayerVolume, TriggerAndTestFireOnEveryEntryOnly) {
    for (const Case& c : kCases) {
        // Left out because its setup also counts exits and has the volume removed after the first
        // entry, so the counts below do not apply to it.
        if (std::string(c.name) == "Objectivetrigger") {
            continue;
        }
        SCOPED_TRACE(c.name);
        test::PlayerVolumeFixture f;
        int fired = 0;
        c.setUp(f, fired);
        f.enter();
        // Ten more frames inside the volume would raise the count if staying were treated as
        // entering.
        f.w.frames(10);
        EXPECT_EQ(fired, 1) << "standing inside is not a new entry";
        f.leave();
        EXPECT_EQ(fired, 1) << "leaving fires nothing";
        f.enter();
        EXPECT_EQ(fired, 2);
    }
}

}  // namespace
