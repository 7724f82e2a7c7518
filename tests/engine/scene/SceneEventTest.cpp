/*
 * Checks how a SceneEvent runs its stored calls and its listeners, both when built in code and
 * when read from a scene file. Receiver components write each operation they are given into a
 * shared journal, as label, colon and text, so a test compares one list of strings to see what
 * ran, with which argument and in what order. The journal points at the fixture's own list, which
 * listeners also append to directly.
 */
#include "engine/core/SceneEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace {

// Set by the fixture's constructor and reset by its destructor. Receivers write through it without
// a check, so their operations may run only while a SceneEventTest exists.
std::vector<std::string>* journal = nullptr;

class ProbeEventReceiver : public engine::Component {
  public:
    std::string label = "r";
    void note(const std::string& text) { journal->push_back(label + ":" + text); }
    void Ping() { note("Ping"); }
    void Count(int n) { note("Count " + std::to_string(n)); }
    // std::to_string prints a float with six decimals, so 2 is recorded as "Scale 2.000000".
    void Scale(float f) { note("Scale " + std::to_string(f)); }
    void Say(const std::string& text) { note("Say " + text); }
    void Follow(engine::ObjectRef target) {
        note("Follow " + (target ? target->name() : std::string("none")));
    }
};
const engine::Registration<ProbeEventReceiver> registration("ProbeEventReceiver", [](auto& t) {
    t.field("label", &ProbeEventReceiver::label);
    t.op("Ping", &ProbeEventReceiver::Ping);
    t.op("Count", &ProbeEventReceiver::Count);
    t.op("Scale", &ProbeEventReceiver::Scale);
    t.op("Say", &ProbeEventReceiver::Say);
    t.op("Follow", &ProbeEventReceiver::Follow);
});

class ProbeEventOwner : public engine::Component {
  public:
    engine::SceneEvent onPress;
};
const engine::Registration<ProbeEventOwner> ownerRegistration("ProbeEventOwner", [](auto& t) {
    t.field("onPress", &ProbeEventOwner::onPress);
});

class SceneEventTest : public ::testing::Test {
  protected:
    SceneEventTest() { journal = &calls; }
    ~SceneEventTest() override { journal = nullptr; }
    std::vector<std::string> calls;
    test::TestWorld w;
};

TEST_F(SceneEventTest, CallsRunInOrderThenListeners) {
    auto& a = w.object("a");
    auto& b = w.object("b");
    a.addComponent<ProbeEventReceiver>().label = "a";
    b.addComponent<ProbeEventReceiver>().label = "b";
    const auto* receiver = &engine::componentType<ProbeEventReceiver>();
    engine::SceneEvent event;
    event.addCall({&b, receiver, "Ping", {}});
    event.addCall({&a, receiver, "Count", 3});
    // The argument is an int though Scale takes a float; the expected "b:Scale 2.000000" shows
    // that it is converted on the way.
    event.addCall({&b, receiver, "Scale", 2});
    event.addCall({&a, receiver, "Say", std::string("hi")});
    event.addCall({&a, receiver, "Follow", engine::ObjectRef(&b)});
    // Without a component type the call goes to the object itself. It leaves no journal entry, so
    // its effect is checked through activeSelf.
    event.addCall({&b, nullptr, "SetActive", false});
    event.addListener([this] { calls.push_back("listener 1"); });
    event.addListener([this] { calls.push_back("listener 2"); });
    event.fire();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"b:Ping", "a:Count 3", "b:Scale 2.000000", "a:Say hi",
                                        "a:Follow b", "listener 1", "listener 2"}));
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST_F(SceneEventTest, CallsWhoseTargetIsGoneAreSkipped) {
    auto& gone = w.object("gone");
    gone.addComponent<ProbeEventReceiver>().label = "gone";
    auto& bare = w.object("bare");
    auto& live = w.object("live");
    live.addComponent<ProbeEventReceiver>().label = "live";
    const auto* receiver = &engine::componentType<ProbeEventReceiver>();
    engine::SceneEvent event;
    event.addCall({&gone, receiver, "Ping", {}});
    // This target exists but has no receiver component, which is a different case from the
    // destroyed one.
    event.addCall({&bare, receiver, "Ping", {}});
    event.addCall({&gone, nullptr, "SetActive", false});
    event.addCall({&live, receiver, "Ping", {}});
    event.addListener([this] { calls.push_back("listener"); });
    w.world.destroy(gone);
    // The frame comes before the firing so that the destruction has been carried out by then.
    w.frame();
    event.fire();
    EXPECT_EQ(calls, (std::vector<std::string>{"live:Ping", "listener"}))
        << "a destroyed target and a target without the component are skipped";
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST_F(SceneEventTest, ACallThatAddsCallsDoesNotDisturbTheFiring) {
    auto& a = w.object("a");
    a.addComponent<ProbeEventReceiver>();
    engine::SceneEvent event;
    const auto* receiver = &engine::componentType<ProbeEventReceiver>();
    event.addCall({&a, receiver, "Ping", {}});
    // Adding 64 calls and 64 listeners from inside a running listener would make a vector grow and
    // move its storage, which would upset a loop going over it directly. Only the first Ping may
    // be recorded, so the count stays 1.
    event.addListener([&] {
        for (int i = 0; i < 64; ++i) {
            event.addCall({&a, receiver, "Ping", {}});
            event.addListener([] {});
        }
    });
    event.fire();
    EXPECT_EQ(calls.size(), 1u) << "calls added while firing wait for the next fire";
}

TEST_F(SceneEventTest, AnEventFromAFileCallsWhatItNames) {
    // The button's calls name door and panel, which come later in the list, so references have to
    // be resolved with all the ids known. The integer 1 again reaches Scale as a float.
    const engine::SceneFile file = engine::SceneFile::parse(R"json({"objects": [
        {"id": "button", "components": [{"type": "ProbeEventOwner", "fields": {"onPress": [
            {"target": "door", "component": "ProbeEventReceiver", "op": "Scale", "arg": 1},
            {"target": "door", "component": "ProbeEventReceiver", "op": "Follow",
             "arg": {"ref": "button"}},
            {"target": "panel", "op": "SetActive", "arg": true}]}}]},
        {"id": "door", "components": [{"type": "ProbeEventReceiver",
            "fields": {"label": "door"}}]},
        {"id": "panel", "active": false}]})json",
                                                            "inline.json");
    // The result follows the order of the file: index 0 is the button and index 2 the panel.
    const auto objects = engine::SceneBuilder::build(w.world, file, w.world.currentScene());
    objects[0]->getComponent<ProbeEventOwner>()->onPress.fire();
    EXPECT_EQ(calls, (std::vector<std::string>{"door:Scale 1.000000", "door:Follow button"}));
    EXPECT_TRUE(objects[2]->activeInHierarchy());
}

}  // namespace
