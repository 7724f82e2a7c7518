/*
 * Plays the bundled tutorial scene and checks that its doors, key and objective markers work
 * together. The fixture loads the scene, runs it until the player is present and looks up the
 * objects by name. The long test then follows the objective: a locked door shows the key's marker,
 * taking the key unlocks the door and hands red back to the door's marker, and opening the door
 * hands it to the exit's. Log lines written while markers are recoloured serve as a trace of the
 * steps taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/scripting/PriorityHudMarker.h"
#include "game/scripting/hudSystemManager.h"
#include "game/scripting/vSimpleDoor.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr engine::Color kRed = hudSystemManager::kRed;
constexpr engine::Color kWhite = hudSystemManager::kWhite;

/// The bundled tutorial, opened from the content's build list.
struct Tutorial : ::testing::Test {
    Tutorial() {
        auto& scenes = w.world.service<engine::SceneManager>();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow it in a constructor.
        EXPECT_TRUE(
            scenes.setBuildList(std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json"));
        scenes.loadScene("Tutorial");
        w.frames(2);  // loaded at the end of the first, the chosen character comes in next
        player = w.world.findWithTag("Player");
        exitDoor = component<vSimpleDoor>("ExitDoor");
        storeDoor = component<vSimpleDoor>("StoreDoor");
        exitMarker = component<PriorityHudMarker>("Exit");
        doorMarker = component<PriorityHudMarker>("ExitDoor");
        keyMarker = component<PriorityHudMarker>("DoorKey");
    }

    // The priority is static and outlives the world, so it would carry over into the next test in
    // this process.
    void TearDown() override { PriorityHudMarker::priorityValueStatic = 0; }

    template <class T>
    T* component(const char* objectName) {
        engine::GameObject* object = w.world.find(objectName);
        EXPECT_NE(object, nullptr) << objectName;
        // A missing object has been reported above; a missing component just gives null.
        return object ? object->getComponent<T>() : nullptr;
    }

    std::size_t lines(const char* text) const { return w.world.log().count(text); }

    test::TestWorld w;
    engine::GameObject* player = nullptr;
    vSimpleDoor* exitDoor = nullptr;
    vSimpleDoor* storeDoor = nullptr;
    PriorityHudMarker* exitMarker = nullptr;
    PriorityHudMarker* doorMarker = nullptr;
    PriorityHudMarker* keyMarker = nullptr;
};

TEST_F(Tutorial, EveryListedMarkerIsRankedByItsPlaceInTheList) {
    const auto* huds = w.world.findFirst<hudSystemManager>();
    ASSERT_NE(huds, nullptr);
    ASSERT_EQ(huds->blHuds.size(), 3u);
    for (std::size_t i = 0; i < huds->blHuds.size(); ++i) {
        const PriorityHudMarker* marker = huds->blHuds[i].get();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->myPriority, static_cast<int>(i)) << marker->label;
        EXPECT_TRUE(marker->toChangePriority);
    }
    ASSERT_NE(exitDoor, nullptr);
    EXPECT_TRUE(exitDoor->IsDoorLocked);
    EXPECT_TRUE(exitDoor->ShouldTellLocationOfKey);
    EXPECT_EQ(exitDoor->key.get(), &keyMarker->gameObject());
    ASSERT_NE(storeDoor, nullptr);
    EXPECT_FALSE(storeDoor->IsDoorLocked);
}

TEST_F(Tutorial, TheLockedExitDoorSendsThePlayerToTheKeyAndBack) {
    ASSERT_TRUE(player && exitDoor && keyMarker);
    w.run(3.5);  // the opening cutscene shows the exit and the door
    EXPECT_TRUE(exitMarker->isShown());
    EXPECT_EQ(doorMarker->tint, kRed);
    EXPECT_FALSE(keyMarker->isShown());
    // Hides in a marker's first 5 seconds do not count; 3.5 and 2.0 together pass that, so hiding
    // the key's marker below takes effect.
    w.run(2.0);  // past the markers' start-up window

    // At the door, from the start's side.
    player->transform().setPosition({22, 0, -1.5f});
    w.run(0.2);
    ASSERT_TRUE(engine::ui::pressButton(w.world, "OpenDoorButton"));
    w.frame();
    EXPECT_EQ(w.world.find("DoorLockedText")->getComponent<engine::Text>()->text,
              exitDoor->DoorCloseMsg);
    EXPECT_TRUE(keyMarker->isShown());
    EXPECT_EQ(keyMarker->tint, kRed);
    EXPECT_EQ(doorMarker->tint, kWhite);
    EXPECT_EQ(exitDoor->currentAngle.y, 0.0f);

    // The key: the door's marker is the objective again.
    w.world.log().clear();
    player->transform().setPosition(keyMarker->transform().position());
    w.frame();
    ASSERT_TRUE(engine::ui::pressButton(w.world, "DoorKey"));
    w.frame();
    EXPECT_FALSE(exitDoor->IsDoorLocked);
    EXPECT_EQ(w.world.find("DoorKey"), nullptr) << "taken";
    EXPECT_EQ(doorMarker->tint, kRed);
    // The key's marker had rank 2. The door's, at rank 1, is still shown, so a single recolouring
    // of three markers follows and no rank is skipped.
    EXPECT_EQ(lines("in loop in degrade function"), 3u);
    EXPECT_EQ(lines("in degrade more function in else statement"), 0u);

    // Back at the door it opens away from the player, and the exit becomes the objective.
    w.world.log().clear();
    player->transform().setPosition({22, 0, -1.5f});
    w.run(0.2);
    ASSERT_TRUE(engine::ui::pressButton(w.world, "OpenDoorButton"));
    w.run(0.6);
    EXPECT_TRUE(exitDoor->isOpen);
    EXPECT_EQ(exitDoor->currentAngle.y, -90.0f);
    EXPECT_FALSE(doorMarker->isShown()) << "onOpen hides it";
    EXPECT_EQ(exitMarker->tint, kRed);
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    EXPECT_EQ(lines("in loop in degrade function"), 3u);
    // This time rank 1, the door, has just been hidden: one else line for skipping it, the
    // priority drops to 1, and rank 0, the exit, turns red.
    EXPECT_EQ(lines("in degrade more function in else statement"), 1u);
}

TEST_F(Tutorial, TheFirstZombieOpensTheStoreDoorOnItsBeat) {
    ASSERT_TRUE(player && storeDoor);
    // Far from the zombies, behind the middle wall, so the zombie keeps to its beat.
    player->transform().setPosition({26, 0, 26});
    bool opened = false;
    // At most 2400 frames. The loop stops at the first open frame, so the door may close again
    // later without failing the test.
    for (int frame = 0; frame < 60 * 40 && !opened; ++frame) {
        w.frame();
        opened = storeDoor->isOpen;
    }
    EXPECT_TRUE(opened);
    EXPECT_FALSE(storeDoor->PlayerOpenDoor);
    EXPECT_FALSE(exitDoor->isOpen) << "the locked door ignores enemies";
}

}  // namespace
