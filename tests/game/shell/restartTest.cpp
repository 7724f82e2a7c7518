/*
 * Presses the restart button of an open level under each pairing of time scale 0 or 1 with paused
 * or playing audio. One frame later a new copy of the same level must stand, with both settings as
 * they were.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "game/shell/restart.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(restart, ReloadsTheOpenLevelAtOnceAndLeavesTimeAndAudioAlone) {
    for (float timeScale : {0.0f, 1.0f}) {
        for (bool audioPaused : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "time scale " << timeScale << ", audio paused " << audioPaused);
            test::TestWorld w;
            test::LevelScenes build(w.world);
            build.open(test::LevelScenes::kLevel2Index);
            // These two handles can be tested after the reload has destroyed what they refer to.
            // The plain reference `button` cannot, so nothing may use it after the frame below.
            engine::ObjectRef oldMarker(build.marker("Level2"));
            auto& button = w.object("restart button").addComponent<restart>();
            engine::Ref<restart> buttonRef(&button);
            w.world.setTimeScale(timeScale);
            w.world.service<engine::AudioSystem>().setPaused(audioPaused);

            button.Restart();
            w.frame();
            EXPECT_FALSE(oldMarker);
            EXPECT_FALSE(buttonRef);
            EXPECT_NE(build.marker("Level2"), nullptr);
            EXPECT_EQ(build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel2Index);
            EXPECT_FLOAT_EQ(w.world.timeScale(), timeScale);
            EXPECT_EQ(w.world.service<engine::AudioSystem>().paused(), audioPaused);
        }
    }
}

}  // namespace
