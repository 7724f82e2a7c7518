#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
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
    group.alpha = 1.0f;
    panel.setActive(false);
    f.leave();
    f.enter();
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(nextObjetiveTest, AUiWithoutCanvasGroupStopsTheReaction) {
    ui.setActive(true);
    f.w.world.destroy(group);
    f.w.frame();
    f.enter();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(f.volume.activeSelf());
    EXPECT_TRUE(f.w.log().contains("Ui has no CanvasGroup"));
}

}  // namespace
