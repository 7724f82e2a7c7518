/*
 * Calls ProduceSound directly and counts the one-shots on the AudioSource of the same object. The
 * component has linked itself to that source by the end of the first frame, so each test runs one
 * frame before it calls.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "game/enemies/SoundOnDamage.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(SoundOnDamage, EachCallPlaysOneHurtClipOnceOnTheOwnSource) {
    test::TestWorld w;
    auto& object = w.object("zombie");
    auto& source = object.addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& sound = object.addComponent<SoundOnDamage>();
    sound.HurtSound = {{"hurt1", 1.0f}, {"hurt2", 1.0f}, {"hurt3", 1.0f}};
    w.frame();
    ASSERT_EQ(sound.aud.get(), &source);

    sound.ProduceSound();
    sound.ProduceSound();
    EXPECT_EQ(source.oneShotCount(), 2u);
    EXPECT_TRUE(source.clip.isNone()) << "the source's own clip is not replaced";
}

TEST(SoundOnDamage, NothingWithoutClipsOrSource) {
    test::TestWorld w;
    auto& silent = w.object("no clips");
    auto& source = silent.addComponent<engine::AudioSource>();
    auto& noClips = silent.addComponent<SoundOnDamage>();
    auto& noSource = w.object("no source").addComponent<SoundOnDamage>();
    noSource.HurtSound = {{"hurt", 1.0f}};
    w.frame();
    // With no clip to pick or no source to play on, the call must do nothing and log no error.
    noClips.ProduceSound();
    noSource.ProduceSound();
    EXPECT_EQ(source.oneShotCount(), 0u);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
