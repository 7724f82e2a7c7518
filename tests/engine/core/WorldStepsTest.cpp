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

// Probes "1", "2" and "3" of one type with a probe "x" of another between "1" and "2": a
// component that leaves the per-frame batch and rejoins it keeps its place among both types.
// `before` runs outside any step (a frame follows, after which whoever left is out of the
// list), `between` just before the frame watched, `during` in the per-frame step of the probe
// `actor` in that frame, and `after` between it and the next.
TEST(WorldSteps, LeavingAndRejoiningAStepKeepsTheRulesAndTheOrder) {
    using engine::BatchedStep;
    struct Probes {
        test::TestWorld& w;
        ActingProbe* p[3];
        Journal& journal;
        void leave(int i) { p[i]->setStepWanted(BatchedStep::Update, false); }
        void rejoin(int i) { p[i]->setStepWanted(BatchedStep::Update, true); }
    };
    using Act = void (*)(Probes&);
    struct Case {
        const char* what;
        Act before;
        Act between;
        int actor;
        Act during;
        Act after;
        Journal thisFrame;
        Journal nextFrame;
        std::size_t errors = 0;
    };
    const Journal all{"1:update", "x:update", "2:update", "3:update"};
    const Case cases[] = {
        {"left: not stepped, the others keep their order",
         [](Probes& p) { p.leave(1); },
         nullptr,
         0,
         nullptr,
         nullptr,
         {"1:update", "x:update", "3:update"},
         {"1:update", "x:update", "3:update"}},
        {"leaves in its own step: stepped this time only",
         nullptr,
         nullptr,
         1,
         [](Probes& p) { p.leave(1); },
         nullptr,
         all,
         {"1:update", "x:update", "3:update"}},
        {"made to leave by an earlier one of the pass: skipped at once",
         nullptr,
         nullptr,
         0,
         [](Probes& p) { p.leave(1); },
         nullptr,
         {"1:update", "x:update", "3:update"},
         {"1:update", "x:update", "3:update"}},
        {"leaves and rejoins in one pass: no gap", nullptr, nullptr, 0,
         [](Probes& p) {
             p.leave(1);
             p.rejoin(1);
         },
         nullptr, all, all},
        {"rejoins between frames: back in its place", [](Probes& p) { p.leave(1); },
         [](Probes& p) { p.rejoin(1); }, 0, nullptr, nullptr, all, all},
        {"several rejoin in any order: each in its place",
         [](Probes& p) {
             p.leave(2);
             p.leave(0);
             p.leave(1);
         },
         [](Probes& p) {
             p.rejoin(2);
             p.rejoin(0);
         },
         0,
         nullptr,
         nullptr,
         {"1:update", "x:update", "3:update"},
         {"1:update", "x:update", "3:update"}},
        {"rejoins in the pass before its turn: stepped in this pass", [](Probes& p) { p.leave(1); },
         nullptr, 0, [](Probes& p) { p.rejoin(1); }, nullptr, all, all},
        {"rejoins in the pass after its turn: stepped from the next",
         [](Probes& p) { p.leave(0); },
         nullptr,
         2,
         [](Probes& p) { p.rejoin(0); },
         nullptr,
         {"x:update", "2:update", "3:update"},
         all},
        {"rejoins in the pass right after its turn: each steps once",
         [](Probes& p) { p.leave(1); },
         nullptr,
         2,
         [](Probes& p) { p.rejoin(1); },
         nullptr,
         {"1:update", "x:update", "3:update"},
         all},
        {"rejoins in the pass, others of the run after it still step once",
         [](Probes& p) {
             p.leave(1);
             p.leave(2);
         },
         nullptr, 0,
         [](Probes& p) {
             p.rejoin(2);
             p.rejoin(1);
         },
         nullptr, all, all},
        {"switched off and on while out: still out",
         [](Probes& p) { p.leave(1); },
         [](Probes& p) {
             p.p[1]->setEnabled(false);
             p.p[1]->setEnabled(true);
         },
         0,
         nullptr,
         nullptr,
         {"1:update", "x:update", "3:update"},
         {"1:update", "x:update", "3:update"}},
        {"rejoins while switched off: steps once switched on",
         [](Probes& p) { p.leave(1); },
         [](Probes& p) {
             p.p[1]->setEnabled(false);
             p.rejoin(1);
         },
         0,
         nullptr,
         [](Probes& p) { p.p[1]->setEnabled(true); },
         {"1:update", "x:update", "3:update"},
         {"2:enable", "1:update", "x:update", "2:update", "3:update"}},
        {"destroyed while out",
         [](Probes& p) { p.leave(1); },
         [](Probes& p) { p.w.world.destroy(p.p[1]->gameObject()); },
         0,
         nullptr,
         nullptr,
         {"1:update", "x:update", "3:update", "2:disable", "2:destroy"},
         {"1:update", "x:update", "3:update"}},
        {"destroyed with its return pending",
         [](Probes& p) { p.leave(1); },
         [](Probes& p) {
             p.rejoin(1);
             p.w.world.destroy(p.p[1]->gameObject());
         },
         0,
         nullptr,
         nullptr,
         {"1:update", "x:update", "2:update", "3:update", "2:disable", "2:destroy"},
         {"1:update", "x:update", "3:update"}},
        {"throws once back: logged, the pass goes on", [](Probes& p) { p.leave(1); },
         [](Probes& p) {
             p.p[1]->throwInUpdate = true;
             p.rejoin(1);
         },
         0, nullptr, nullptr, all, all, 2},
        {"one made now and out before its first activation: started, stepped once back",
         nullptr,
         [](Probes& p) {
             engine::World::BuildScope scope(p.w.world);
             auto& added = p.w.object("4").template addComponent<ActingProbe>();
             added.journal = &p.journal;
             added.label = "4";
             added.setStepWanted(BatchedStep::Update, false);
         },
         0,
         nullptr,
         [](Probes& p) {
             for (ActingProbe* probe : p.w.world.findAll<ActingProbe>()) {
                 probe->setStepWanted(BatchedStep::Update, true);
             }
         },
         {"4:start", "1:update", "x:update", "2:update", "3:update"},
         {"1:update", "x:update", "2:update", "3:update", "4:update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;  // outlives the world, whose teardown still writes to it
        test::TestWorld w;
        Probes probes{w, {}, journal};
        for (const char* label : {"1", "x", "2", "3"}) {
            if (std::string_view(label) == "x") {
                addProbe(w.object(label), journal, label);
                continue;
            }
            engine::World::BuildScope scope(w.world);
            auto& probe = w.object(label).addComponent<ActingProbe>();
            probe.journal = &journal;
            probe.label = label;
            probes.p[label[0] - '1'] = &probe;
        }
        w.frame();
        if (c.before) {
            c.before(probes);
            w.frame();
        }
        if (c.between) {
            c.between(probes);
        }
        if (c.during) {
            probes.p[c.actor]->act = [&] { c.during(probes); };
        }
        auto watched = [&journal] {
            Journal kept =
                only(journal, {"create", "enable", "disable", "start", "update", "destroy"});
            journal.clear();
            return kept;
        };
        journal.clear();
        w.frame();
        EXPECT_EQ(watched(), c.thisFrame);
        if (c.after) {
            c.after(probes);
        }
        w.frame();
        EXPECT_EQ(watched(), c.nextFrame);
        EXPECT_EQ(w.log().errorCount(), c.errors);
    }
}

// Leaving one step's batch leaves the type's other steps alone.
TEST(WorldSteps, LeavingOneStepKeepsTheOthers) {
    using engine::BatchedStep;
    struct Case {
        BatchedStep left;
        Journal frame;
    };
    const Case cases[] = {
        {BatchedStep::Update, {"p:physics", "p:late"}},
        {BatchedStep::LateUpdate, {"p:physics", "p:update"}},
        {BatchedStep::PhysicsStep, {"p:update", "p:late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.left));
        Journal journal;  // outlives the world, whose teardown still writes to it
        test::TestWorld w;
        auto& probe = addProbe(w.object(), journal, "p");
        w.frame(0.02f);
        probe.setStepWanted(c.left, false);
        EXPECT_FALSE(probe.stepWanted(c.left));
        journal.clear();
        w.frame(0.02f);
        EXPECT_EQ(journal, c.frame);
    }
}

}  // namespace
