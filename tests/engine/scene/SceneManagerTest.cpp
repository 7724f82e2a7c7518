/*
 * Runs the scene manager inside a whole test world, against real JSON scene files written to a
 * temporary folder. The fixture opens the first scene of a five-scene build list. The tests then
 * ask for loads and unloads, step the world frame by frame, and look at which objects are in play.
 * Probe components and a probe service write to one shared journal as scenes come in, so the order
 * of creation steps and load notices can be compared as a list of strings. A request by itself
 * changes nothing in play: a frame must run before its effect shows.
 */
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/AsyncLoad.h"
#include "tests/engine/scene/SceneTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

// Points at the running fixture's `steps`, without owning it. It is null outside a fixture's
// lifetime, and the probes then record nothing, so each write checks it first.
std::vector<std::string>* journal = nullptr;

// Leaves one "create:<label>" entry per creation step. The label comes from the scene file, so the
// entry also shows that the fields were filled in before the step ran.
class ProbeSceneMarker : public engine::Component {
  public:
    std::string label;
    void onCreate() override {
        if (journal) {
            journal->push_back("create:" + label);
        }
    }
};
// Scene files name components by string, so the type and its field must be registered before a
// scene using them is read. Being a namespace-scope object, this does so before the tests run.
const engine::Registration<ProbeSceneMarker> registration("ProbeSceneMarker", [](auto& t) {
    t.field("label", &ProbeSceneMarker::label);
});

// Switches another object off in its creation step, as a loading screen's owner does.
class ProbeSwitchOff : public engine::Component {
  public:
    // Filled from a {"ref": id} in the scene file. It may point at an object listed after the
    // owner, whose own creation step has not come yet.
    engine::ObjectRef target;
    void onCreate() override {
        if (engine::GameObject* object = target.get()) {
            object->setActive(false);
        }
    }
};
const engine::Registration<ProbeSwitchOff> switchOffRegistration("ProbeSwitchOff", [](auto& t) {
    t.field("target", &ProbeSwitchOff::target);
});

// Records the id of each scene reported as loaded. It shares the journal with the components,
// which is what makes "loaded" comparable in order with the "create:" entries.
class ProbeLoadWatcher : public engine::Service {
  public:
    explicit ProbeLoadWatcher(engine::World& /*world*/) {}
    std::vector<engine::SceneId> loaded;
    void sceneLoaded(engine::SceneId scene) override {
        loaded.push_back(scene);
        if (journal) {
            journal->push_back("loaded");
        }
    }
};

// Builds scene text with `count` objects, each carrying one marker whose label equals its id. A
// count of 1 uses the id as it is ("menu"); a larger one appends the index, so ("big", 3000) gives
// big0 to big2999. The text goes into the JSON unescaped, so an id must hold no quotes or
// backslashes.
std::string markedScene(const std::string& id, int count = 1) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < count; ++i) {
        const std::string name = count == 1 ? id : id + std::to_string(i);
        // Doubled braces are fmt's escape for a literal brace; the single pairs take the comma,
        // the id and the label. The comma is put before each object but the first, which leaves no
        // trailing one.
        text += fmt::format(
            R"({}{{"id": "{}", "components": [{{"type": "ProbeSceneMarker",
               "fields": {{"label": "{}"}}}}]}})",
            i ? "," : "", name, name);
    }
    return text + "]}";
}

class SceneManagerTest : public ::testing::Test {
  protected:
    SceneManagerTest() {
        journal = &steps;
        files.write("content/scenes/Menu.json", markedScene("menu"));
        files.write("content/scenes/Level1.json", markedScene("level1"));
        files.write("content/scenes/Level2.json", markedScene("level2"));
        files.write("content/scenes/Big.json", markedScene("big", 3000));
        // Valid JSON but not a valid scene, since the id is a number. The build list still accepts
        // the file: its contents only matter once it is loaded.
        files.write("content/scenes/Broken.json", R"({"objects": [{"id": 4}]})");
        files.write("build.json", R"({"scenes": ["content/scenes/Menu.json",
            "content/scenes/Level1.json", "content/scenes/Level2.json",
            "content/scenes/Big.json", "content/scenes/Broken.json"]})");
        EXPECT_TRUE(scenes.setBuildList(files.root() / "build.json"));
        EXPECT_TRUE(scenes.openFirstScene());
        // Opening the first scene already ran its creation steps, so both records are emptied here
        // and a test sees only what its own loads cause.
        steps.clear();
        watcher.loaded.clear();
    }
    // The body runs before the members are destroyed, so the pointer is dropped while `steps`
    // still exists.
    ~SceneManagerTest() override { journal = nullptr; }

    // Members are built in this order and destroyed in reverse. The journal and the folder
    // therefore outlive the world, and the two references can only be bound once `w` exists.
    // Asking for the watcher here also puts it in the world before the constructor body opens the
    // first scene.
    std::vector<std::string> steps;
    test::SceneTestFiles files;
    test::TestWorld w;
    engine::SceneManager& scenes = w.world.service<engine::SceneManager>();
    ProbeLoadWatcher& watcher = w.world.service<ProbeLoadWatcher>();
};

TEST_F(SceneManagerTest, TheBuildListNamesScenesByStemAndIndex) {
    const auto& list = scenes.buildList().scenes();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "Menu");
    // Entries are relative to the folder of the build list, here the test's root. Normalizing
    // makes the comparison independent of how the path was put together.
    EXPECT_EQ(list[0].file, (files.root() / "content/scenes/Menu.json").lexically_normal());
    EXPECT_EQ(scenes.buildList().indexOf("Big"), 3);
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    EXPECT_EQ(scenes.activeSceneName(), "Menu");
    ASSERT_NE(w.world.find("menu"), nullptr);
}

TEST_F(SceneManagerTest, ABadBuildListIsReportedAndTheOldOneKept) {
    // The message carries the position of the bad entry, so a repeated name is reported at the
    // second one, /scenes/1. Two paths clash when their stems match, even in different folders.
    // 1e400 is well formed but too large for a double, and counts as broken JSON.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"scenes": [)", "broken JSON"},
        {R"({"scenes": [1e400]})", "broken JSON"},
        {R"({"scenes": "Menu.json"})", "a build list is"},
        {R"({"scenes": [3]})", "/scenes/0: a scene is the path"},
        {R"({"scenes": ["a/Menu.json", "b/Menu.json"]})", "/scenes/1: a second scene named"},
        {R"({"scenes": ["Menu.json", "Levels/"]})", "/scenes/1: \"Levels/\" names a folder"},
        {R"({"scenes": ["Levels/.."]})", "/scenes/0: \"Levels/..\" names a folder"},
        {R"({"scenes": ["."]})", "/scenes/0: \".\" names a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, a message left by an earlier case could satisfy the check of a later one.
        w.log().clear();
        EXPECT_FALSE(scenes.setBuildList(files.write("bad.json", c.text)));
        EXPECT_TRUE(w.log().contains(c.message)) << w.log().lines().front().text;
        EXPECT_EQ(scenes.buildList().scenes().size(), 5u);
    }
    w.log().clear();
    EXPECT_FALSE(scenes.setBuildList(files.root() / "missing.json"));
    EXPECT_TRUE(w.log().contains("cannot read"));
}

TEST_F(SceneManagerTest, AnImmediateLoadReplacesAtTheEndOfTheFrame) {
    // A reference that turns false once its object is gone, so it can still be tested after the
    // replacement, when a plain pointer would dangle.
    engine::ObjectRef menu(w.world.find("menu"));
    scenes.loadScene(1);
    EXPECT_TRUE(menu) << "nothing changes before the end of the frame";
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    w.frame();
    EXPECT_FALSE(menu);
    ASSERT_NE(w.world.find("level1"), nullptr);
    // The replacement also moves the world's current scene: the new object belongs to it, and so
    // does the id the watcher heard.
    EXPECT_EQ(w.world.find("level1")->scene(), w.world.currentScene());
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 1);
    EXPECT_EQ(scenes.activeSceneName(), "Level1");
    EXPECT_EQ(scenes.openScenes().size(), 1u);
    EXPECT_EQ(steps, (std::vector<std::string>{"create:level1", "loaded"}))
        << "services hear of the scene after its creation steps";
    EXPECT_EQ(watcher.loaded, (std::vector<engine::SceneId>{w.world.currentScene()}));

    scenes.loadScene("Level2");
    w.frame();
    EXPECT_EQ(scenes.activeSceneName(), "Level2");
    EXPECT_EQ(w.world.find("level1"), nullptr);
}

TEST_F(SceneManagerTest, AnAsyncLoadHoldsAtNinetyUntilActivationThenReplaces) {
    // 3,000 objects at 500 a frame need six frames of building, so the 30 frames below leave
    // plenty to spare at the held mark.
    scenes.setObjectsPerFrame(500);
    engine::ObjectRef menu(w.world.find("menu"));
    auto load = scenes.loadSceneAsync("Big");
    ASSERT_NE(load, nullptr);
    // Must come before the first frame; otherwise the load would activate by itself as soon as it
    // is built.
    load->setAllowActivation(false);
    EXPECT_EQ(load->progress(), 0.0f);

    std::vector<float> progress;
    std::vector<std::size_t> objectCounts;
    for (int i = 0; i < 30; ++i) {
        w.frame();
        progress.push_back(load->progress());
        // Counts the objects under construction too. The total grows while `find` still returns
        // null for big0, which shows that the new objects exist but are out of play.
        objectCounts.push_back(w.world.objects().size());
        EXPECT_FALSE(load->isDone());
        EXPECT_TRUE(menu) << "the open scene plays on";
        EXPECT_EQ(w.world.find("big0"), nullptr) << "nothing of the new scene is in play";
    }
    EXPECT_EQ(progress.back(), 0.9f);
    // Index of the first frame that showed 0.9. The exact float comparison works because the load
    // rests on that very value.
    const auto firstAtMark = std::find(progress.begin(), progress.end(), 0.9f) - progress.begin();
    EXPECT_GE(firstAtMark, 5) << "3,000 objects at 500 a frame take several frames";
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        EXPECT_LE(progress[i], 0.9f);
    }
    EXPECT_LT(objectCounts.front(), objectCounts.back()) << "objects are built over frames";
    EXPECT_TRUE(steps.empty()) << "no creation step runs before activation";

    load->setAllowActivation(true);
    w.frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FALSE(load->failed());
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_FALSE(menu);
    EXPECT_NE(w.world.find("big0"), nullptr);
    EXPECT_NE(w.world.find("big2999"), nullptr);
    EXPECT_EQ(scenes.activeSceneName(), "Big");
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 3);
    // 3,000 creation steps and one load notice. Menu's own entry was cleared by the fixture.
    EXPECT_EQ(steps.size(), 3001u);
    EXPECT_EQ(steps.front(), "create:big0") << "built over frames, created with its fields set";
    EXPECT_EQ(steps.back(), "loaded");
}

TEST_F(SceneManagerTest, AnAllowedAsyncLoadActivatesWhenBuilt) {
    auto load = scenes.loadSceneAsync(1);
    ASSERT_NE(load, nullptr);
    int frames = 0;
    // The frame limit turns a load that never finishes into a failed check instead of an endless
    // loop.
    while (!load->isDone() && frames < 10) {
        w.frame();
        ++frames;
    }
    EXPECT_TRUE(load->isDone());
    EXPECT_GE(frames, 2) << "reading and parsing are frames of their own";
    EXPECT_EQ(scenes.activeSceneName(), "Level1");
}

TEST_F(SceneManagerTest, AnAddedSceneJoinsTheOpenOnes) {
    // One scene is added by an immediate load and one by an asynchronous load. Both land behind
    // Menu in the order they were opened, so Level1 sits at 1 and Level2 at 2.
    scenes.loadScene("Level1", engine::LoadMode::Additive);
    w.frame();
    auto load = scenes.loadSceneAsync(2, engine::LoadMode::Additive);
    while (!load->isDone()) {
        w.frame();
    }
    EXPECT_NE(w.world.find("menu"), nullptr);
    EXPECT_NE(w.world.find("level1"), nullptr);
    EXPECT_NE(w.world.find("level2"), nullptr);
    ASSERT_EQ(scenes.openScenes().size(), 3u);
    EXPECT_EQ(scenes.openScenes()[1].name, "Level1");
    EXPECT_EQ(scenes.openScenes()[2].buildIndex, 2);
    EXPECT_EQ(scenes.activeSceneName(), "Menu") << "the active scene stays";
    EXPECT_EQ(w.world.find("level1")->scene(), scenes.openScenes()[1].id);

    scenes.unloadScene("Level1");
    w.frame();
    EXPECT_EQ(w.world.find("level1"), nullptr);
    EXPECT_NE(w.world.find("level2"), nullptr);

    // Menu is itself open at this point. It is closed together with Level2 and opened afresh,
    // which leaves one open scene.
    scenes.loadScene(0);
    w.frame();
    EXPECT_EQ(w.world.find("level2"), nullptr) << "a replacement closes every open scene";
    EXPECT_EQ(scenes.openScenes().size(), 1u);
}

TEST_F(SceneManagerTest, KeptObjectsSurviveAReplacement) {
    auto& kept = w.object("kept");
    auto& keptChild = w.object("keptChild", &kept);
    // Called on the parent only; the child survives because it hangs below it. `plain` has no such
    // mark and goes with the scene it was made in.
    kept.keepAcrossSceneChanges();
    engine::ObjectRef plain(&w.object("plain"));
    engine::ObjectRef keptRef(&kept), childRef(&keptChild);

    // Two replacements in a row, one immediate and one asynchronous, so the kept objects are
    // checked against both ways of loading.
    scenes.loadScene(1);
    w.frame();
    auto load = scenes.loadSceneAsync(2);
    while (!load->isDone()) {
        w.frame();
    }
    EXPECT_FALSE(plain);
    EXPECT_TRUE(keptRef);
    EXPECT_TRUE(childRef);
    EXPECT_EQ(scenes.activeSceneName(), "Level2");
}

TEST_F(SceneManagerTest, AnUnknownIndexOrNameIsLoggedAndNothingChanges) {
    // With five scenes the last index is 4, so 5 is the first one past the end. "level1" fails
    // because names are matched with their case and the scene is "Level1". The immediate calls
    // return nothing to check, so their entries simply answer true, while the asynchronous ones
    // must give a null handle.
    const struct {
        const char* what;
        std::function<bool(engine::SceneManager&)> ask;
        const char* message;
    } cases[] = {
        {"index past the end",
         [](auto& s) {
             s.loadScene(5);
             return true;
         },
         "build index 5"},
        {"negative index",
         [](auto& s) {
             s.loadScene(-1);
             return true;
         },
         "build index -1"},
        {"unknown name",
         [](auto& s) {
             s.loadScene("Nowhere");
             return true;
         },
         "\"Nowhere\""},
        {"async index", [](auto& s) { return s.loadSceneAsync(9) == nullptr; }, "build index 9"},
        {"async name",
         [](auto& s) { return s.loadSceneAsync("level1", engine::LoadMode::Additive) == nullptr; },
         "\"level1\""},
    };
    engine::ObjectRef menu(w.world.find("menu"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.log().clear();
        EXPECT_TRUE(c.ask(scenes));
        // Frames run after the refusal so that a request queued by mistake would show. The single
        // log line also proves that the error is not repeated each frame.
        w.frame();
        w.frame();
        ASSERT_EQ(w.log().lines().size(), 1u);
        EXPECT_EQ(w.log().lines().front().level, engine::LogLevel::Error);
        EXPECT_TRUE(w.log().contains(c.message)) << w.log().lines().front().text;
        EXPECT_TRUE(menu);
        EXPECT_EQ(scenes.activeSceneName(), "Menu");
        EXPECT_EQ(scenes.openScenes().size(), 1u);
    }
    EXPECT_TRUE(watcher.loaded.empty());
}

TEST_F(SceneManagerTest, AFailedAsyncLoadEndsFailedAndChangesNothing) {
    engine::ObjectRef menu(w.world.find("menu"));
    auto load = scenes.loadSceneAsync("Broken");
    ASSERT_NE(load, nullptr);
    // Gives up after five frames, so a load that hangs fails the checks below.
    for (int i = 0; i < 5 && !load->isDone(); ++i) {
        w.frame();
    }
    // Done means finished, not succeeded: a failed load is both done and failed. Its progress
    // stays under 0.9 because that mark stands for a fully built scene.
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(load->failed());
    EXPECT_LT(load->progress(), 0.9f);
    EXPECT_TRUE(w.log().contains("Broken.json: /objects/0/id: an id must be a string"));
    EXPECT_TRUE(menu);
    EXPECT_EQ(scenes.activeSceneName(), "Menu");
    EXPECT_TRUE(watcher.loaded.empty());
}

TEST_F(SceneManagerTest, LoadsActivateInTheOrderTheyWereAskedFor) {
    auto first = scenes.loadSceneAsync(1);
    first->setAllowActivation(false);
    auto second = scenes.loadSceneAsync(2, engine::LoadMode::Additive);
    // Six frames are enough for both small scenes to be built and reach the held mark.
    for (int i = 0; i < 6; ++i) {
        w.frame();
    }
    EXPECT_EQ(first->progress(), 0.9f);
    EXPECT_EQ(second->progress(), 0.9f) << "a later load builds meanwhile";
    EXPECT_FALSE(second->isDone()) << "but waits to activate";
    first->setAllowActivation(true);
    // One frame activates both, in the order of asking: Level1 replaces Menu, then Level2 is
    // added. The other way round, the replacement would close Level2 again.
    w.frame();
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(scenes.activeSceneName(), "Level1");
    EXPECT_NE(w.world.find("level2"), nullptr) << "added after the replacement, so it stays";
    EXPECT_EQ(w.world.find("menu"), nullptr);
}

TEST_F(SceneManagerTest, WhatACreationStepDoesToALaterObjectOfItsSceneStands) {
    // The owner is listed first, so its creation step runs while "screen" and its child are still
    // waiting for theirs. Activating the rest of the scene must not switch them back on. "hidden"
    // is inactive from the file, and "shown" with its child is the untouched counterpart.
    const auto file = files.write("content/scenes/Switching.json", R"({"objects": [
        {"id": "owner", "components": [{"type": "ProbeSwitchOff", "fields": {"target": {"ref": "screen"}}}]},
        {"id": "screen"},
        {"id": "screenChild", "parent": "screen"},
        {"id": "hidden", "active": false},
        {"id": "shown"},
        {"id": "shownChild", "parent": "shown"}]})");
    scenes.addScene("Switching", file);
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "immediate");
        if (async) {
            ASSERT_NE(scenes.loadSceneAsync("Switching"), nullptr);
        } else {
            scenes.loadScene("Switching");
        }
        w.frames(3);
        ASSERT_EQ(scenes.activeSceneName(), "Switching");
        // `find` passes over inactive objects, including those inactive through a parent, so null
        // here means switched off rather than missing.
        EXPECT_EQ(w.world.find("screen"), nullptr);
        EXPECT_EQ(w.world.find("screenChild"), nullptr);
        EXPECT_EQ(w.world.find("hidden"), nullptr);
        EXPECT_NE(w.world.find("shown"), nullptr);
        EXPECT_NE(w.world.find("shownChild"), nullptr);
    }
}

TEST_F(SceneManagerTest, AHeldBackLoadNothingHoldsIsDroppedAndBlocksNoLaterLoad) {
    auto first = scenes.loadSceneAsync(1);
    first->setAllowActivation(false);
    auto second = scenes.loadSceneAsync(2);
    w.frames(6);
    ASSERT_FALSE(second->isDone()) << "held back behind the first";
    // Taken while both loads are built and waiting, so it includes their objects as well as
    // Menu's.
    const std::size_t objectsBefore = w.world.objects().size();

    // Gives up the last outside handle. Activation is still held back and nobody is left who could
    // allow it, so the load could otherwise block the second one for good.
    first.reset();
    w.frame();
    EXPECT_TRUE(w.log().contains(
        "scenes: dropped the load of \"Level1\": its activation is held back and nothing holds "
        "it to allow it"));
    w.frames(2);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(scenes.activeSceneName(), "Level2");
    EXPECT_EQ(w.world.find("level1"), nullptr) << "what the dropped load built is gone";
    EXPECT_NE(w.world.find("level2"), nullptr);
    EXPECT_LE(w.world.objects().size(), objectsBefore);
    // The dropped objects had been built but not activated, so their creation step never ran.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "create:level1"), 0);
}

TEST_F(SceneManagerTest, AnAllowedLoadThatNothingHoldsStillActivates) {
    // The returned handle is discarded at once. That is harmless here because activation is
    // allowed from the start, so nobody needs the handle to finish the load.
    scenes.loadSceneAsync(1);
    w.frames(6);
    EXPECT_EQ(scenes.activeSceneName(), "Level1");
    EXPECT_FALSE(w.log().contains("dropped"));
}

/// Allows its load's activation from its per-frame step once the load holds at 0.9, as a loading
/// screen's sequence does.
class ProbeLoadAllower : public engine::Component {
  public:
    std::shared_ptr<engine::AsyncLoad> load;
    // Stays 0 until activation is allowed. The `allowActivation` check in the step lets that
    // happen once per held load, so the number is not overwritten by later frames.
    std::uint64_t allowedInFrame = 0;
    void onUpdate() override {
        if (load && !load->allowActivation() && load->progress() == 0.9f) {
            load->setAllowActivation(true);
            allowedInFrame = world().time().frameCount;
        }
    }
};
// No fields are registered: the test adds the component in code and hands it the load directly.
const engine::Registration<ProbeLoadAllower> allowerRegistration("ProbeLoadAllower", [](auto&) {});

TEST_F(SceneManagerTest, ActivationAllowedInAFrameTakesEffectAtTheEndOfTheNextFrame) {
    auto& allower = w.object("loading screen").addComponent<ProbeLoadAllower>();
    // The load replaces the open scene, and `allower` is read after that, so its object has to
    // survive the change.
    allower.gameObject().keepAcrossSceneChanges();
    auto load = scenes.loadSceneAsync(1);
    load->setAllowActivation(false);
    allower.load = load;
    // What is seen between frames: the bar's marks, then 0.9 for a frame, then the new scene.
    std::vector<float> seen;
    for (int i = 0; i < 10 && !load->isDone(); ++i) {
        w.frame();
        seen.push_back(load->progress());
    }
    ASSERT_TRUE(load->isDone());
    // The fourth frame ends at 0.9. In the fifth, the component's step sees that mark and allows
    // activation, yet the frame still ends at 0.9. The sixth activates the scene and reads 1.0.
    const std::vector<float> expected{0.045f, 0.405f, 0.765f, 0.9f, 0.9f, 1.0f};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(allower.allowedInFrame + 1, w.world.time().frameCount)
        << "allowed in one frame, activated at the end of the next";
    EXPECT_EQ(scenes.activeSceneName(), "Level1");
}

TEST_F(SceneManagerTest, ScenesOutsideTheBuildListLoadByName) {
    scenes.addScene("Pack", files.write("cache/pack/Pack.json", markedScene("packed")));
    scenes.loadScene("Pack", engine::LoadMode::Additive);
    w.frame();
    EXPECT_NE(w.world.find("packed"), nullptr);
    // -1 marks an open scene that has no place in the build list.
    EXPECT_EQ(scenes.openScenes().back().buildIndex, -1);

    scenes.removeScene("Pack");
    scenes.loadScene("Pack", engine::LoadMode::Additive);
    // Checked without running a frame: an unknown name is refused when the load is asked for.
    EXPECT_TRUE(w.log().contains("no scene named \"Pack\""));
}

}  // namespace
