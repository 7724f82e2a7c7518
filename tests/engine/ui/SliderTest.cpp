/*
 * Checks that a slider keeps its value inside its range, whether the value is set in code or read
 * from a scene, and that its change event fires only for a real change.
 */
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Slider, SetValueClampsToTheRangeEitherWayRound) {
    struct Case {
        float min, max, set, expected;
    };
    // Columns are min, max, the value set and the value expected. {1, 0, 2, 1} has its bounds
    // swapped, so 2 is limited to the larger bound, 1. {3, 3, 9, 3} is a range of a single point.
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f}, {0, 1, -1, 0}, {0, 1, 2, 1},    {0, 1, 1, 1},
        {1, 0, 2, 1},       {1, 0, -1, 0}, {-5, 5, -7, -5}, {3, 3, 9, 3},
    };
    for (const Case& c : cases) {
        test::TestWorld w;
        auto& slider = w.object().addComponent<engine::Slider>();
        // The bounds go in first, since `setValue` clamps against whatever they are at that
        // moment.
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.value, c.expected)
            << "range [" << c.min << ", " << c.max << "], set " << c.set;
    }
}

TEST(Slider, TheEventFiresOnlyWhenTheValueChanges) {
    test::TestWorld w;
    auto& slider = w.object().addComponent<engine::Slider>();
    int changes = 0;
    slider.onValueChanged.addListener([&] { ++changes; });
    slider.setValue(0.5f);
    slider.setValue(0.5f);
    slider.setValue(1.0f);
    slider.setValue(7.0f);  // clamped to the 1 it already has
    // Only the first 0.5 and the 1.0 count; the other two calls leave the value as it was.
    EXPECT_EQ(changes, 2);
}

TEST(Slider, ASceneValueOutsideTheRangeIsClampedAtCreation) {
    test::TestWorld w;
    const auto file = engine::SceneFile::parse(R"json({"objects": [
        {"id": "bar", "components": [{"type": "Slider", "fields": {
            "minValue": 0, "maxValue": 10, "value": 12}}]}]})json",
                                               "bar.json");
    const auto objects = engine::SceneBuilder::build(w.world, file, w.world.currentScene());
    const auto& slider = *objects[0]->getComponent<engine::Slider>();
    // Nothing calls `setValue` here: 12 is cut to 10 while the scene is built, and 10 in a range
    // of 0 to 10 normalizes to 1.
    EXPECT_FLOAT_EQ(slider.value, 10.0f);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 1.0f);
}

}  // namespace
