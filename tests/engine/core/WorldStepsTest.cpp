#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

const engine::Registration<test::StepProbe> registration("StepProbe", [](auto& t) {
    t.op("Ping", &test::StepProbe::Ping);
    t.op("Tick", &test::StepProbe::Tick);
});

using Journal = std::vector<std::string>;

/// A probe of a type of its own that, in its per-frame step, does `act` (once) after noting it:
/// the per-frame steps of a run of one type go through that type's own loop, and what one
/// component does to the next ones of the run must take effect as it would one at a time.
class ActingProbe : public test::StepProbe {
  public:
    std::function<void()> act;
    void onUpdate() override {
        StepProbe::onUpdate();
        if (auto once = std::exchange(act, nullptr)) {
            once();
        }
    }
};
const engine::Registration<ActingProbe> actingRegistration("ActingProbe", nullptr);

test::StepProbe& addProbe(engine::GameObject& object, Journal& journal, std::string label) {
    // A build scope lets the probe's fields be set before its creation step runs.
    engine::World::BuildScope scope(object.world());
    auto& probe = object.addComponent<test::StepProbe>();
    probe.journal = &journal;
    probe.label = std::move(label);
    return probe;
}

/// The entries of `journal` for the steps named in `steps` (the rest: physics steps that
/// frames of 1/60 s bring now and then).
Journal only(const Journal& journal, std::initializer_list<std::string_view> steps) {
    Journal kept;
    for (const std::string& entry : journal) {
        const std::string_view step = std::string_view(entry).substr(entry.find(':') + 1);
        if (std::find(steps.begin(), steps.end(), step) != steps.end()) {
            kept.push_back(entry);
        }
    }
    return kept;
}

engine::Sequence journalSequence(test::StepProbe& probe) {
    probe.note("sequence-begin");
    co_await engine::nextFrame();
    probe.note("sequence-frame");
    co_await engine::endOfFrame();
    probe.note("sequence-end-of-frame");
}

TEST(WorldSteps, OneFrameRunsTheStepsInTheDocumentedOrder) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto& object = w.object("a");
    auto& probe = addProbe(object, journal, "a");
    EXPECT_EQ(journal, (Journal{"a:create", "a:enable"}));

    journal.clear();
    probe.invoke("Ping", 0.0);
    probe.startSequence(journalSequence(probe));
    // A frame of 0.02 s holds exactly one physics step; the probe's first physics step waits for
    // its first activation, which comes after this frame's physics.
    w.frame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:sequence-begin", "a:start", "a:update", "a:sequence-frame",
                                "a:Ping", "a:late", "a:sequence-end-of-frame"}));

    journal.clear();
    w.world.destroy(object);
    w.frame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:physics", "a:update", "a:late", "a:disable", "a:destroy"}));
}

TEST(WorldSteps, FirstActivationComesBeforeTheFirstUpdateEvenWhenEnabledLate) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto& probe = addProbe(w.object(), journal, "p");
    probe.setEnabled(false);
    w.frames(3);
    EXPECT_EQ(probe.updates, 0);

    journal.clear();
    probe.setEnabled(true);
    w.frame(0.001f);
    EXPECT_EQ(journal, (Journal{"p:enable", "p:start", "p:update", "p:late"}));
}

TEST(WorldSteps, CreationOnAnInactiveObjectWaitsForItsActivation) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto& parent = w.object("parent");
    parent.setActive(false);
    auto& child = w.object("child", &parent);
    addProbe(child, journal, "c");
    w.frames(2);
    EXPECT_TRUE(journal.empty());

    parent.setActive(true);
    EXPECT_EQ(journal, (Journal{"c:create", "c:enable"}));
    parent.setActive(false);
    parent.setActive(true);
    // Created only once; enabled and disabled with every change.
    EXPECT_EQ(journal, (Journal{"c:create", "c:enable", "c:disable", "c:enable"}));
}

TEST(WorldSteps, PhysicsStepsFollowScaledTime) {
    struct Case {
        float timeScale;
        int frames;
        int expectedSteps;
    };
    for (const Case& c : {Case{1.0f, 60, 50}, Case{0.5f, 60, 25}, Case{0.0f, 60, 0}}) {
        Journal journal;
        test::TestWorld w;
        addProbe(w.object(), journal, "p");
        w.world.setTimeScale(c.timeScale);
        w.frames(c.frames);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "p:physics"), c.expectedSteps)
            << "time scale " << c.timeScale;
    }
}

TEST(WorldSteps, AnExceptionInOneComponentIsLoggedAndTheOthersRun) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto& bad = w.object("Broken Thing");
    addProbe(bad, journal, "bad").throwInUpdate = true;
    auto& good = addProbe(w.object("fine"), journal, "good");
    w.frames(2);
    EXPECT_EQ(good.updates, 2);
    EXPECT_EQ(w.log().errorCount(), 2u);
    EXPECT_TRUE(
        w.log().contains("exception in StepProbe (per-frame step) on 'Broken Thing': "
                         "probe failure"));
}

TEST(WorldSteps, ComponentsAddedDuringAFrameJoinFromTheNextFrame) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto& probe = addProbe(w.object(), journal, "p");
    w.frame();
    journal.clear();
    auto& late = addProbe(probe.gameObject(), journal, "late");
    EXPECT_EQ(late.updates, 0);
    w.frame(0.001f);
    EXPECT_EQ(late.updates, 1);
}

TEST(WorldSteps, RunsOfOneTypeKeepCreationOrderAcrossTypes) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    auto add = [&](const char* label, bool acting) -> test::StepProbe& {
        engine::GameObject& object = w.object(label);
        if (!acting) {
            return addProbe(object, journal, label);
        }
        engine::World::BuildScope scope(w.world);
        auto& probe = object.addComponent<ActingProbe>();
        probe.journal = &journal;
        probe.label = label;
        return probe;
    };
    add("a", true);
    add("b", true);
    add("c", false);
    add("d", true);
    add("e", false);
    add("f", false);
    // Frames of 0.02 s hold one physics step each.
    w.frame(0.02f);
    journal.clear();
    w.frame(0.02f);
    Journal expected;
    for (const char* step : {"physics", "update", "late"}) {
        for (const char* label : {"a", "b", "c", "d", "e", "f"}) {
            expected.push_back(std::string(label) + ":" + step);
        }
    }
    EXPECT_EQ(journal, expected);
}

// The first of three probes of one type acts on the others in its per-frame step, in this
// frame; the journal of this frame and of the next shows the rules held.
TEST(WorldSteps, WhatAComponentDoesToTheRestOfItsRunTakesEffectAsOneAtATime) {
    struct Case {
        const char* what;
        // Acts on the second and third probes (and may make more on `w`).
        void (*act)(test::TestWorld& w, ActingProbe& second, ActingProbe& third, Journal& journal);
        Journal thisFrame;
        Journal nextFrame;
    };
    const Case cases[] = {
        {"disables the next",
         [](auto&, auto& second, auto&, auto&) { second.setEnabled(false); },
         {"1:update", "2:disable", "3:update"},
         {"1:update", "3:update"}},
        {"re-enables a started one",
         [](auto&, auto&, auto& third, auto&) { third.setEnabled(true); },
         {"1:update", "3:enable", "2:update", "3:update"},
         {"1:update", "2:update", "3:update"}},
        {"destroys the next, which still steps this frame",
         [](auto& w, auto& second, auto&, auto&) { w.world.destroy(second.gameObject()); },
         {"1:update", "2:update", "3:update", "2:disable", "2:destroy"},
         {"1:update", "3:update"}},
        {"makes the next throw",
         [](auto&, auto& second, auto&, auto&) { second.throwInUpdate = true; },
         {"1:update", "2:update", "3:update"},
         {"1:update", "2:update", "3:update"}},
        {"adds one of its type, which starts next frame",
         [](auto& w, auto&, auto&, auto& journal) {
             engine::World::BuildScope scope(w.world);
             auto& added = w.object("4").template addComponent<ActingProbe>();
             added.journal = &journal;
             added.label = "4";
         },
         {"1:update", "4:create", "4:enable", "2:update", "3:update"},
         {"4:start", "1:update", "2:update", "3:update", "4:update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the world, whose teardown still writes to it
        test::TestWorld w;
        std::vector<ActingProbe*> probes;
        for (const char* label : {"1", "2", "3"}) {
            engine::World::BuildScope scope(w.world);
            auto& probe = w.object(label).addComponent<ActingProbe>();
            probe.journal = &journal;
            probe.label = label;
            probes.push_back(&probe);
        }
        const bool reEnabling = std::string(c.what) == "re-enables a started one";
        w.frame();
        if (reEnabling) {
            probes[2]->setEnabled(false);
        }
        probes[0]->act = [&] { c.act(w, *probes[1], *probes[2], journal); };
        auto updatesOnly = [&journal] {
            Journal kept =
                only(journal, {"create", "enable", "disable", "start", "update", "destroy"});
            journal.clear();
            return kept;
        };
        journal.clear();
        w.frame();
        EXPECT_EQ(updatesOnly(), c.thisFrame);
        w.frame();
        EXPECT_EQ(updatesOnly(), c.nextFrame);
        if (std::string(c.what) == "makes the next throw") {
            EXPECT_EQ(w.log().errorCount(), 2u);
            EXPECT_TRUE(w.log().contains(
                "exception in ActingProbe (per-frame step) on '2': probe failure"));
        }
    }
}

}  // namespace
