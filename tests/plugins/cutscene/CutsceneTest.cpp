/*
 * Checks that a playing cutscene takes the player's controls through the ShooterInput service and
 * returns them when it ends, is stopped, is disabled, is deactivated or is destroyed. The
 * fixture's one-second cutscene counts its end events and notes whether the controls were already
 * back when the event ran. The tests step a TestWorld through time and read the service between
 * steps.
 */
#include "plugins/cutscene/Cutscene.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/shooter/ShooterInput.h"
#include "tests/support/TestWorld.h"

namespace {

struct Cutscenes : ::testing::Test {
    Cutscenes() {
        scene.lengthSeconds = 1.0f;
        scene.onFinished.addListener([this] {
            ++finished;
            controlsAtFinish = controls().inputEnabled();
        });
        w.frame();
    }
    shooter::ShooterInput& controls() { return w.world.service<shooter::ShooterInput>(); }

    test::TestWorld w;
    // Members initialise in declaration order, so `w` has to stay above this reference, which
    // creates its object in that world.
    cutscene::Cutscene& scene = w.object("cutscene").addComponent<cutscene::Cutscene>();
    int finished = 0;
    bool controlsAtFinish = false;
};

TEST_F(Cutscenes, APlayingCutsceneHoldsThePlayersControlsUntilItEnds) {
    EXPECT_TRUE(controls().inputEnabled());
    scene.play();
    EXPECT_FALSE(controls().inputEnabled());
    w.run(0.9);
    EXPECT_FALSE(controls().inputEnabled());
    // The restart at 0.9 s moves the end from 1.0 s to 1.9 s: at 1.4 s it still plays, and at 2.0
    // s it has ended once.
    scene.play();
    w.run(0.5);
    EXPECT_FALSE(controls().inputEnabled()) << "played again, it starts over";
    w.run(0.6);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(controlsAtFinish) << "given back before its end event runs";
    EXPECT_TRUE(controls().inputEnabled());
}

TEST_F(Cutscenes, ACutsceneGivesTheControlsBackWhenItLeavesPlay) {
    struct Case {
        const char* name;
        void (*leave)(cutscene::Cutscene&);
        bool playsOnWhenBack;
    };
    const Case cases[] = {
        {"stopped", [](cutscene::Cutscene& c) { c.stop(); }, false},
        {"disabled", [](cutscene::Cutscene& c) { c.setEnabled(false); }, true},
        {"object deactivated", [](cutscene::Cutscene& c) { c.gameObject().setActive(false); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world per case keeps a hold from one case out of the next.
        test::TestWorld world;
        auto& other = world.object("cutscene").addComponent<cutscene::Cutscene>();
        auto& input = world.world.service<shooter::ShooterInput>();
        world.frame();
        other.play();
        c.leave(other);
        EXPECT_TRUE(input.inputEnabled());
        // Undoes both ways of leaving whatever the case was: a stopped cutscene stays stopped,
        // while the other two resume and take the controls again.
        other.setEnabled(true);
        other.gameObject().setActive(true);
        EXPECT_EQ(input.inputEnabled(), !c.playsOnWhenBack);
    }
    {
        SCOPED_TRACE("destroyed");
        scene.play();
        w.world.destroy(scene.gameObject());
        w.frame();
        EXPECT_TRUE(controls().inputEnabled());
    }
}

TEST_F(Cutscenes, OverlappingCutscenesEachGiveBackOnlyTheirOwnHold) {
    auto& second = w.object("second").addComponent<cutscene::Cutscene>();
    second.lengthSeconds = 2.0f;
    w.frame();
    scene.play();
    second.play();
    // At 1.5 s only the two-second cutscene still has its hold; at 2.5 s that one is gone too.
    w.run(1.5);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(controls().inputEnabled()) << "the second still plays";
    w.run(1.0);
    EXPECT_TRUE(controls().inputEnabled());
}

}  // namespace
