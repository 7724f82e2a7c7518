/*
 * Checks buttons, axes and touches as a component sees them during a frame. Tests feed the input
 * service between frames, step the world, and compare what the probe noted in each update with the
 * expected sequence. Axes and touches are read straight from the service instead, since their
 * values can be asked for between frames.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

/// Reads the "Fire" button and the touches in its per-frame step, as game code does.
class InputReaderProbe : public engine::Component {
  public:
    // One entry for each update, so an empty string is a frame in which the probe ran and saw
    // nothing.
    std::vector<std::string> frames;
    void onUpdate() override {
        const auto& input = world().service<engine::Input>();
        std::string seen;
        seen += input.getButtonDown("Fire") ? "down " : "";
        seen += input.getButton("Fire") ? "held " : "";
        seen += input.getButtonUp("Fire") ? "up " : "";
        frames.push_back(seen);
    }
};
const engine::Registration<InputReaderProbe> readerRegistration("InputReaderProbe", nullptr);

// Members are initialised in the order they are declared, so `w` must stay first: the other two
// refer into it.
struct Driven {
    test::TestWorld w;
    engine::Input& input = w.world.service<engine::Input>();
    InputReaderProbe& reader = w.object("reader").addComponent<InputReaderProbe>();
};

TEST(Input, APressIsDownForTheFrameItWasMadeIn) {
    Driven d;
    d.input.pressButton("Fire");
    d.w.frames(3);
    // No call lets the button go: a press holds for one frame and the next frame reports it up by
    // itself.
    EXPECT_EQ(d.reader.frames, (std::vector<std::string>{"down held ", "up ", ""}));
}

TEST(Input, AHeldButtonIsDownOnceAndUpWhenLetGo) {
    Driven d;
    d.input.setButton("Fire", true);
    d.w.frames(2);
    d.input.setButton("Fire", true);  // held again: no new edge
    d.w.frame();
    d.input.setButton("Fire", false);
    d.w.frames(2);
    EXPECT_EQ(d.reader.frames,
              (std::vector<std::string>{"down held ", "held ", "held ", "up ", ""}));
}

TEST(Input, APressWhileHeldIsNoNewEdge) {
    Driven d;
    d.input.setButton("Fire", true);
    d.w.frame();
    d.input.pressButton("Fire");
    // The press neither adds a second "down" nor lets the button go afterwards, so both frames
    // read as held.
    d.w.frames(2);
    EXPECT_EQ(d.reader.frames, (std::vector<std::string>{"down held ", "held ", "held "}));
}

TEST(Input, AxesKeepTheirValueUntilChanged) {
    Driven d;
    const engine::InputId horizontal = d.input.axisId("Horizontal");
    EXPECT_EQ(d.input.axisId("Horizontal"), horizontal);
    EXPECT_NE(d.input.axisId("Vertical"), horizontal);
    d.input.setAxis(horizontal, -0.5f);
    d.w.frames(3);
    EXPECT_FLOAT_EQ(d.input.getAxis("Horizontal"), -0.5f);
    EXPECT_FLOAT_EQ(d.input.getAxis(horizontal), -0.5f);
    d.input.setAxis("Mouse X", 2.0f);
    EXPECT_FLOAT_EQ(d.input.getAxis(d.input.axisId("Mouse X")), 2.0f);
    EXPECT_FLOAT_EQ(d.input.getAxis("Never set"), 0.0f);
    // An id that no name was asked for reads as 0, like a name that was never set.
    EXPECT_FLOAT_EQ(d.input.getAxis(engine::InputId{}), 0.0f);
}

TEST(Input, TouchesAgeAtTheEndOfEachFrame) {
    Driven d;
    // Finger 1 starts with a delta of (5, 5), so the zero delta found after the frame shows a
    // reset and not a starting value.
    d.input.setTouches({{0, engine::TouchPhase::Began, {10, 20}, {0, 0}},
                        {1, engine::TouchPhase::Moved, {30, 40}, {5, 5}},
                        {2, engine::TouchPhase::Ended, {50, 60}, {0, 0}}});
    EXPECT_EQ(d.input.touchCount(), 3);
    EXPECT_EQ(d.input.getTouch(1).fingerId, 1);
    d.w.frame();
    ASSERT_EQ(d.input.touchCount(), 2) << "an ended touch is gone the next frame";
    for (int i = 0; i < 2; ++i) {
        const engine::Touch& t = d.input.getTouch(i);
        EXPECT_EQ(t.phase, engine::TouchPhase::Stationary) << i;
        EXPECT_EQ(t.deltaPosition, engine::Vec2(0.0f)) << i;
    }
    EXPECT_EQ(d.input.getTouch(1).position, engine::Vec2(30, 40)) << "it stays where it was";
}

}  // namespace
