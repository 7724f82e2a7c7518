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

test::StepProbe& addProbe(engine::GameObject& object, Journal& journal, std::string label) {
    // A build scope lets the probe's fields be set before its creation step runs.
    engine::World::BuildScope scope(object.world());
    auto& probe = object.addComponent<test::StepProbe>();
    probe.journal = &journal;
    probe.label = std::move(label);
    return probe;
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

}  // namespace
