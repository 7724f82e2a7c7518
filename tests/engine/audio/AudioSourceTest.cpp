/*
 * Steps audio sources through frames of a known length in a throwaway world and checks what they
 * report: whether they play, how far the clip has run, how many one-shots are left. The earlier
 * tests set a source up in code, start it, run frames and read it back; the audio system is asked
 * for the pause, the play count and the log. The later ones build the source from scene JSON and
 * reach its clip name through the field registry, to check loading, copying, renaming and the
 * world digest.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/core/WorldDigest.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr float kEighth = 0.125f;  // adds up exactly in float

// The lengths are whole numbers of kEighth steps, 4 for the growl and 2 for the shot, so a sound
// ends exactly on a frame and the expected times need no tolerance for drift.
const engine::AudioClip kGrowl{"growl", 0.5f};
const engine::AudioClip kShot{"shot", 0.25f};

/// A source on its own object with `clip`, made silent at creation unless `playOnAwake`.
engine::AudioSource& addSource(test::TestWorld& w, engine::AudioClip clip, bool loop = false,
                               bool playOnAwake = false) {
    auto& object = w.object("speaker");
    // The fields are set while the scope is open, so they are in place when the source decides
    // whether to play on awake. That is why a source asked to do so is already playing its clip
    // when this function returns.
    engine::World::BuildScope scope(w.world);
    auto& source = object.addComponent<engine::AudioSource>();
    source.clip = std::move(clip);
    source.loop = loop;
    source.playOnAwake = playOnAwake;
    return source;
}

TEST(AudioSource, AClipPlaysForItsLengthOrLoops) {
    struct Case {
        bool loop;
        int frames;
        bool playing;
        float time;
    };
    // Three steps give 0.375 s, short of the growl's 0.5 s. The fourth reaches the length: a plain
    // clip ends and its time goes back to 0, a looping one wraps to 0 and stands at 0.125 after
    // the fifth. The 20-frame case checks that an ended clip stays ended.
    const Case cases[] = {
        {false, 3, true, 0.375f}, {false, 4, false, 0.0f}, {false, 20, false, 0.0f},
        {true, 3, true, 0.375f},  {true, 4, true, 0.0f},   {true, 5, true, 0.125f},
    };
    for (const Case& c : cases) {
        test::TestWorld w;
        auto& source = addSource(w, kGrowl, c.loop);
        source.play();
        w.frames(c.frames, kEighth);
        EXPECT_EQ(source.isPlaying(), c.playing) << "loop " << c.loop << ", frames " << c.frames;
        EXPECT_FLOAT_EQ(source.time(), c.time) << "loop " << c.loop << ", frames " << c.frames;
    }
}

// Only sources with something playing are advanced: one that fell silent, or was switched off
// and on, must advance again once started, however it went quiet.
TEST(AudioSource, ASourceThatWentQuietAdvancesAgainWhenStarted) {
    struct Case {
        const char* how;
        // A plain function pointer, so the lambdas in the table must not capture; they can still
        // use kEighth and kShot, which are constants at namespace scope.
        void (*quieten)(test::TestWorld&, engine::AudioSource&);
    };
    const Case cases[] = {
        {"its clip ended", [](auto& w, auto&) { w.frames(5, kEighth); }},
        {"stopped", [](auto&, auto& source) { source.stop(); }},
        {"stopped and started in one frame",
         [](auto&, auto& source) {
             source.stop();
             source.play();
             source.stop();
         }},
        {"switched off and on",
         [](auto&, auto& source) {
             // addSource left playOnAwake false, so enabling the source again does not start it by
             // itself.
             source.setEnabled(false);
             source.setEnabled(true);
         }},
        {"a one-shot ended",
         [](auto& w, auto& source) {
             // The clip is stopped first, so the shot alone keeps the source playing until its two
             // frames are over.
             source.stop();
             source.playOneShot(kShot);
             w.frames(3, kEighth);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        test::TestWorld w;
        auto& source = addSource(w, kGrowl);
        source.play();
        w.frame(kEighth);
        c.quieten(w, source);
        // Runs one frame with the source silent before it is started again, so the restart meets a
        // system that has already stepped past the quiet source.
        w.frame(kEighth);
        ASSERT_FALSE(source.isPlaying());
        source.play();
        w.frames(2, kEighth);
        EXPECT_TRUE(source.isPlaying());
        // The restart counts from 0: two steps of 0.125 s. A source that was not advanced again
        // would still show 0 here.
        EXPECT_FLOAT_EQ(source.time(), 0.25f);
        // The clip has 0.25 s left and the shot lasts 0.25 s, so the next two frames end both
        // together.
        source.playOneShot(kShot);
        w.frames(2, kEighth);
        EXPECT_FALSE(source.isPlaying()) << "the clip and the one-shot both ended";
    }
}

TEST(AudioSource, PlayRestartsTheClip) {
    test::TestWorld w;
    auto& source = addSource(w, kGrowl);
    source.play();
    w.frames(3, kEighth);
    // The clip stands at 0.375 s here. If this call did not restart it, it would end on the next
    // frame.
    source.play();
    w.frames(3, kEighth);
    EXPECT_TRUE(source.isPlaying()) << "0.75 s after the first play, 0.375 s after the second";
}

TEST(AudioSource, OneShotsPlayOnTopAndCountAsPlaying) {
    test::TestWorld w;
    auto& source = addSource(w, kGrowl);
    source.playOneShot(kShot, 0.5f);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.oneShotCount(), 1u);
    EXPECT_FLOAT_EQ(source.time(), 0.0f) << "the source's own clip is not started";
    w.frame(kEighth);
    source.play();
    // Starts one frame after the first shot, so the two end on different frames: the first after
    // the next frame, this one after the frame that follows. The clip is then at 0.25 s of 0.5.
    source.playOneShot(kShot);
    EXPECT_EQ(source.oneShotCount(), 2u);
    w.frame(kEighth);
    EXPECT_EQ(source.oneShotCount(), 1u) << "the first shot's 0.25 s are over";
    w.frame(kEighth);
    EXPECT_EQ(source.oneShotCount(), 0u);
    EXPECT_TRUE(source.isPlaying()) << "the clip goes on after the shots";

    source.playOneShot(kShot);
    source.stop();
    EXPECT_FALSE(source.isPlaying()) << "stop ends the clip and the shots";
    EXPECT_EQ(source.oneShotCount(), 0u);
}

TEST(AudioSource, NoClipPlaysNothing) {
    test::TestWorld w;
    auto& source = addSource(w, engine::AudioClip{});
    source.play();
    // An empty clip is turned down on both paths, and neither attempt adds to the count of plays
    // started.
    source.playOneShot(engine::AudioClip{});
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(w.world.service<engine::AudioSystem>().playsStarted(), 0u);
}

TEST(AudioSource, NothingAdvancesUnderTheGlobalPause) {
    test::TestWorld w;
    auto& source = addSource(w, kGrowl);
    auto& menuSound = addSource(w, kGrowl);
    menuSound.ignorePause = true;
    auto& audio = w.world.service<engine::AudioSystem>();
    source.play();
    w.frame(kEighth);
    audio.setPaused(true);
    source.playOneShot(kShot);
    menuSound.play();
    // Ten frames are 1.25 s, longer than both sounds, so whatever still plays afterwards was held
    // by the pause.
    w.frames(10, kEighth);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.time(), kEighth) << "held where the pause found it";
    EXPECT_EQ(source.oneShotCount(), 1u) << "a shot started under the pause waits for its end";
    EXPECT_FALSE(menuSound.isPlaying()) << "a source that ignores the pause plays on";

    audio.setPaused(false);
    // The clip was held at 0.125 s and needs three more frames to reach 0.5 s. The shot started
    // under the pause needs two, so both are over.
    w.frames(3, kEighth);
    EXPECT_FALSE(source.isPlaying());
}

TEST(AudioSource, PlaybackRunsInRealTime) {
    test::TestWorld w;
    auto& source = addSource(w, kGrowl);
    source.play();
    w.world.setTimeScale(0.0f);
    // Four frames are the growl's full length in real time, though at time scale 0 the game clock
    // does not move.
    w.frames(4, kEighth);
    EXPECT_FALSE(source.isPlaying()) << "a frozen game clock does not hold the sound";
}

TEST(AudioSource, PlayOnAwakeDisableAndReenable) {
    test::TestWorld w;
    // No frame is stepped in this test: the start, the stop and the new start must each show as
    // soon as the call returns.
    auto& source = addSource(w, kGrowl, true, true);
    EXPECT_TRUE(source.isPlaying()) << "plays as soon as it is enabled and active";

    source.gameObject().setActive(false);
    EXPECT_FALSE(source.isPlaying()) << "deactivating stops it";
    source.play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(w.log().contains("cannot play \"growl\" while disabled or inactive"));

    source.gameObject().setActive(true);
    EXPECT_TRUE(source.isPlaying()) << "and it starts again when re-enabled";
}

TEST(AudioSystem, CountsPlaysAndLogsThemOnlyWhenAsked) {
    test::TestWorld w;
    auto& source = addSource(w, kGrowl);
    auto& audio = w.world.service<engine::AudioSystem>();
    source.play();
    EXPECT_EQ(w.log().lines().size(), 0u);
    audio.setLogPlays(true);
    source.playOneShot(kShot);
    // The count takes in clips and one-shots alike, and also the play made while logging was off.
    EXPECT_EQ(audio.playsStarted(), 2u);
    EXPECT_EQ(w.log().count("audio: 'shot' on 'speaker'"), 1u);
}

TEST(AudioSource, ClipsLoadFromSceneFiles) {
    test::TestWorld w;
    // playOnAwake is left out so that its default applies, and the volume of 2 lies above the
    // range on purpose.
    const auto file = engine::SceneFile::parse(R"json({"objects": [
        {"id": "door", "components": [{"type": "AudioSource", "fields": {
            "clip": {"name": "creak", "length": 1.5}, "loop": true, "volume": 2}}]}]})json",
                                               "door.json");
    const auto objects = engine::SceneBuilder::build(w.world, file, w.world.currentScene());
    auto& source = *objects[0]->getComponent<engine::AudioSource>();
    EXPECT_EQ(source.clip, (engine::AudioClip{"creak", 1.5f}));
    EXPECT_TRUE(source.isPlaying()) << "play on awake is the default";
    EXPECT_FLOAT_EQ(source.effectiveVolume(), 1.0f) << "volume is clamped to 1";
}

/// A door whose source plays `clipName` (left out of the scene when null) when asked.
engine::AudioSource& buildDoor(engine::World& world, const char* clipName) {
    // The object is left open here and closed by the brace that starts the next piece of JSON. The
    // name comes second because it may be missing, so its comma goes with it. It is pasted in
    // unescaped and must hold no quotes or backslashes.
    std::string clip = R"({"length": 1.5)";
    if (clipName) {
        clip += std::string(R"(, "name": ")") + clipName + '"';
    }
    const auto file = engine::SceneFile::parse(
        R"({"objects": [{"id": "door", "components": [{"type": "AudioSource", "fields": {"clip": )" +
            clip + R"(}, "playOnAwake": false}}]}]})",
        "door.json");
    return *engine::SceneBuilder::build(world, file, world.currentScene())[0]
                ->getComponent<engine::AudioSource>();
}

/// The clip's name as the field registry reads and writes it.
const engine::FieldMember& clipNameMember() {
    const engine::FieldInfo* clip = engine::componentType<engine::AudioSource>().field("clip");
    EXPECT_NE(clip, nullptr);
    const engine::FieldMember* name = clip->type->member("name");
    EXPECT_NE(name, nullptr);
    EXPECT_EQ(name->type->kind, engine::FieldKind::String) << "scenes give it as a string";
    return *name;
}

std::string clipNameOf(engine::AudioSource& source) {
    const engine::FieldMember& name = clipNameMember();
    // The registry entry belongs to the type, not to one source; in() finds the member inside the
    // clip it is given. The text is copied out, so a later rename does not change a result already
    // taken.
    return std::string(name.type->textGet(name.in(&source.clip)));
}

TEST(AudioSource, EachSourceKeepsItsOwnClipNameThroughCopiesAndChanges) {
    test::TestWorld w;
    auto& audio = w.world.service<engine::AudioSystem>();
    audio.setLogPlays(true);
    auto& door = buildDoor(w.world, "creak");
    auto& copy = *engine::instantiate(door.gameObject()).getComponent<engine::AudioSource>();
    EXPECT_EQ(clipNameOf(copy), "creak") << "a copy takes the source's clip";
    EXPECT_EQ(copy.clip, door.clip);

    // Renamed through the registry on the copy: the door keeps its own clip.
    const engine::FieldMember& name = clipNameMember();
    name.type->textSet(name.in(&copy.clip), "slam");
    EXPECT_EQ(clipNameOf(copy), "slam");
    EXPECT_EQ(clipNameOf(door), "creak");
    EXPECT_FALSE(copy.clip == door.clip);
    // The copy's object is called 'door' too, so the two log lines are told apart by clip name
    // alone.
    copy.play();
    door.play();
    EXPECT_EQ(w.log().count("audio: 'slam' on 'door'"), 1u);
    EXPECT_EQ(w.log().count("audio: 'creak' on 'door'"), 1u);

    // A clip emptied at run time is none again.
    name.type->textSet(name.in(&copy.clip), "");
    // The copy is still playing from before the rename, so it is stopped first; otherwise
    // isPlaying would not show that the emptied clip did not start.
    copy.stop();
    copy.play();
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(audio.playsStarted(), 2u);
}

TEST(AudioSource, TheWorldDigestTellsClipNamesApart) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    // The last pair differs by one trailing letter, which a comparison of the shorter length would
    // miss. The second name is pasted into the trace text as it is, so it must not be null.
    const Case cases[] = {
        {nullptr, "", true},  // no name is the empty one
        {"creak", "creak", true}, {"creak", "slam", false},
        {"", "creak", false},     {"creak", "creaks", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first ? c.first : "(none)") + " / " + c.second);
        test::TestWorld first;
        test::TestWorld second;
        buildDoor(first.world, c.first);
        buildDoor(second.world, c.second);
        // The two worlds are built alike except for the clip name, so a difference between the
        // digests can come from nothing else.
        EXPECT_EQ(
            engine::WorldDigest().take(first.world) == engine::WorldDigest().take(second.world),
            c.same);
    }
}

}  // namespace
