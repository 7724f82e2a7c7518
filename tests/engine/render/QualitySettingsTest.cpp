/*
 * Exercises the list of quality levels and the choice of the current one by index or by name, each
 * test in a fresh world.
 */
#include "engine/render/QualitySettings.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(QualitySettings, ThreeLevelsStartingAtTheHighest) {
    test::TestWorld w;
    auto& quality = w.world.service<engine::QualitySettings>();
    EXPECT_EQ(quality.names(), (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(quality.qualityLevel(), 2);
    EXPECT_EQ(quality.levelName(), "High");
}

TEST(QualitySettings, LevelsOutsideTheListChangeNothing) {
    struct Case {
        int index;
        bool accepted;
        int level;
    };
    // Each case starts from level 1, which is not the default 2, so a refused index (3 or -1) must
    // leave 1 and log a message, while 0 and 2 show a real change.
    for (const Case c : {Case{0, true, 0}, Case{1, true, 1}, Case{2, true, 2}, Case{3, false, 1},
                         Case{-1, false, 1}}) {
        test::TestWorld w;
        auto& quality = w.world.service<engine::QualitySettings>();
        quality.setQualityLevel(1);
        EXPECT_EQ(quality.setQualityLevel(c.index), c.accepted) << c.index;
        EXPECT_EQ(quality.qualityLevel(), c.level) << c.index;
        EXPECT_EQ(w.log().contains("does not exist"), !c.accepted) << c.index;
    }
}

TEST(QualitySettings, ByNameAndWithAListOfOurOwn) {
    test::TestWorld w;
    auto& quality = w.world.service<engine::QualitySettings>();
    EXPECT_TRUE(quality.setQualityLevel("Medium"));
    EXPECT_EQ(quality.qualityLevel(), 1);
    EXPECT_FALSE(quality.setQualityLevel("Ultra"));
    EXPECT_EQ(quality.qualityLevel(), 1);

    // The index may lie beyond the new list: 5 is cut to 1, the last index of two names, where
    // setQualityLevel would refuse it.
    quality.setLevels({"Fast", "Fancy"}, 5);
    EXPECT_EQ(quality.qualityLevel(), 1) << "clamped into the new list";
    EXPECT_EQ(quality.levelName(), "Fancy");
}

}  // namespace
