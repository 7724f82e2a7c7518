/*
 * These tests walk the player into a trigger volume carrying nextObjetive and check what is left
 * behind: a UI faded to alpha 0, a visible continue panel and an inactive volume. The fixture
 * wires the component to its UI and panel, and each test then drives it with enter and leave. The
 * last test adds a hudSystemManager with two markers, so that hiding one objective's marker can be
 * seen to pass the red tint to the other.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "game/scripting/PriorityHudMarker.h"
#include "game/scripting/hudSystemManager.h"
#include "game/scripting/nextObjetive.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

struct nextObjetiveTest : ::testing::Test {
    nextObjetiveTest() {
        group.interactable = false;
        panel.setActive(false);
        objective.Ui = &ui;
        objective.continuePanel = &panel;
    }

    test::PlayerVolumeFixture f;
    engine::GameObject& ui = f.w.object("objective ui");
    engine::CanvasGroup& group = ui.addComponent<engine::CanvasGroup>();
    engine::GameObject& panel = f.w.object("continue panel");
    nextObjetive& objective = f.add<nextObjetive>();
};

TEST_F(nextObjetiveTest, FadesTheUiShowsThePanelAndSwitchesItselfOff) {
    f.enter();
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.interactable) << "interactivity is left as it was";
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FALSE(f.volume.activeSelf());
}

TEST_F(nextObjetiveTest, FiresOnce) {
    f.enter();
    // Puts back the opposite of what the first reaction left, so a second one would show.
    group.alpha = 1.0f;
    panel.setActive(false);
    f.leave();
    f.enter();
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(nextObjetiveTest, AUiWithoutCanvasGroupStopsTheReaction) {
    ui.setActive(true);
    // The reaction needs this component for its fade; without it, it logs and ends before the
    // panel or the volume changes.
    f.w.world.destroy(group);
    f.w.frame();
    f.enter();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(f.volume.activeSelf());
    EXPECT_TRUE(f.w.log().contains("Ui has no CanvasGroup"));
}

TEST_F(nextObjetiveTest, ReachingTheObjectiveHidesItsMarkerAndTheNextShownOneTurnsRed) {
    auto& manager = f.w.object("huds").addComponent<hudSystemManager>();
    auto& earlier = f.w.object("earlier objective").addComponent<PriorityHudMarker>();
    auto& own = f.volume.addComponent<PriorityHudMarker>();
    // Rank 1 is red while both are shown; once it hides, rank 0 takes over.
    for (auto [marker, rank] : {std::pair{&earlier, 0}, std::pair{&own, 1}}) {
        marker->myPriority = rank;
        marker->toChangePriority = true;
        manager.blHuds.emplace_back(marker);
    }
    f.w.run(5.1);  // past the markers' start-up window
    earlier.show();
    own.show();
    ASSERT_EQ(own.tint, hudSystemManager::kRed);

    f.enter();
    EXPECT_FALSE(own.isShown());
    EXPECT_FALSE(own.iAmActivated);
    EXPECT_EQ(earlier.tint, hudSystemManager::kRed);
    EXPECT_EQ(own.tint, hudSystemManager::kWhite);
    EXPECT_FALSE(f.volume.activeSelf());
    // A static value outlives this test's world, so it goes back to 0 for later tests.
    PriorityHudMarker::priorityValueStatic = 0;
}

}  // namespace
