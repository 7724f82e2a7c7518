/*
 * Tests work that a component schedules for later: operations run by name with invoke() and
 * invokeRepeating(), and coroutine sequences that resume after a wait. A probe writes to a
 * journal, the tests advance the world by frames or seconds, and then count the entries. They
 * cover the effect of time scale, cancelling, odd delays, and what ends pending work when an
 * object is deactivated or destroyed. The last test, on its own, checks the seeded random
 * generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

using Journal = std::vector<std::string>;

int count(const Journal& journal, const std::string& entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

struct TimedWork : ::testing::Test {
    Journal journal;  // outlives the world, whose teardown still writes to it
    test::TestWorld w;
    test::StepProbe* probe = nullptr;

    void SetUp() override {
        auto& object = w.object("timed");
        // Holds back the probe's creation step until the scope closes at the end of SetUp, so the
        // step already finds the journal and label.
        engine::World::BuildScope scope(w.world);
        probe = &object.addComponent<test::StepProbe>();
        probe->journal = &journal;
        probe->label = "p";
    }
};

// The note is taken by value because the coroutine outlives the call that starts it; the probe is
// only referenced, which relies on a sequence ending with its component.
engine::Sequence waitThenNote(test::StepProbe& probe, double seconds, std::string note) {
    co_await engine::waitSeconds(seconds);
    probe.note(note);
}

// Notes once as soon as it starts and once per resumed frame, so n full frames give n + 1 entries.
engine::Sequence noteEveryFrame(test::StepProbe& probe) {
    for (;;) {
        probe.note("frame");
        co_await engine::nextFrame();
    }
}

TEST_F(TimedWork, ScaledWaitsAndScheduledRunsStandStillAtTimeScaleZero) {
    probe->invoke("Ping", 1.0);
    probe->startSequence(waitThenNote(*probe, 1.0, "waited"));
    w.run(0.5);
    w.world.setTimeScale(0.0f);
    w.run(5.0);
    EXPECT_EQ(count(journal, "p:Ping"), 0);
    EXPECT_EQ(count(journal, "p:waited"), 0);
    w.world.setTimeScale(1.0f);
    // Scaled time reaches 0.5 + 0.6 = 1.1 s, past the 1 s both were waiting for; the 5 s at scale
    // 0 add nothing.
    w.run(0.6);
    EXPECT_EQ(count(journal, "p:Ping"), 1);
    EXPECT_EQ(count(journal, "p:waited"), 1);
}

TEST_F(TimedWork, RepeatingRunsKeepTheirPeriod) {
    probe->invokeRepeating("Tick", 0.5, 1.0);
    w.run(3.0);  // runs at 0.5, 1.5 and 2.5
    EXPECT_EQ(count(journal, "p:Tick"), 3);
}

TEST_F(TimedWork, CancelDropsEveryPendingRunOfThatNameOnly) {
    probe->invoke("Ping", 1.0);
    probe->invoke("Ping", 2.0);
    // The repeating run is under the same name, so one cancel has to drop it along with the two
    // single runs.
    probe->invokeRepeating("Ping", 0.5, 0.5);
    probe->invoke("Tick", 1.0);
    probe->cancelInvoke("Ping");
    w.run(3.0);
    EXPECT_EQ(count(journal, "p:Ping"), 0);
    EXPECT_EQ(count(journal, "p:Tick"), 1);
}

TEST_F(TimedWork, RunsStillFireOnAnInactiveObjectButNotAfterDestroy) {
    probe->invoke("Ping", 1.0);
    probe->invoke("Tick", 3.0);
    probe->gameObject().setActive(false);
    w.run(1.5);
    EXPECT_EQ(count(journal, "p:Ping"), 1);
    w.world.destroy(probe->gameObject());
    w.run(2.0);
    EXPECT_EQ(count(journal, "p:Tick"), 0);
}

TEST_F(TimedWork, UnknownOrArgumentTakingOperationsCannotBeScheduled) {
    EXPECT_THROW(probe->invoke("NoSuchOperation", 1.0), std::invalid_argument);
    EXPECT_THROW(probe->cancelInvoke("NoSuchOperation"), std::invalid_argument);
}

TEST(TimedWorkDelays, NonFiniteDelaysAreRefusedNegativeOnesRunAtOnceAndOtherWorkKeepsItsTime) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double delay;
        bool refused;
    };
    // Negative but finite delays are accepted however large, and only NaN and the infinities are
    // refused.
    const Case cases[] = {{nan, true}, {inf, true}, {-inf, true}, {-1.0, false}, {-1e300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Journal journal;
        test::TestWorld w;
        auto& object = w.object("timed");
        auto& probe = object.addComponent<test::StepProbe>();
        probe.journal = &journal;
        probe.label = "p";
        w.frame();
        // Work that is already waiting must keep its time whatever comes after it.
        probe.invoke("Tick", 0.5);
        probe.startSequence(waitThenNote(probe, 0.5, "waited"));
        // With a period of 10 s this adds one Tick at 0.6 s, so with the one at 0.5 s the later
        // run must count two.
        probe.invokeRepeating("Tick", 0.6, 10.0);
        if (c.refused) {
            EXPECT_THROW(probe.invoke("Ping", c.delay), std::invalid_argument);
            EXPECT_THROW(probe.invokeRepeating("Ping", c.delay, 1.0), std::invalid_argument);
            EXPECT_THROW(probe.invokeRepeating("Ping", 0.1, c.delay), std::invalid_argument);
            // The cast keeps NaN and infinity as they are. A refused scale is logged instead of
            // thrown, and the scale stays 1.
            w.world.setTimeScale(static_cast<float>(c.delay));
            EXPECT_EQ(w.world.timeScale(), 1.0f);
        } else {
            probe.invoke("Ping", c.delay);
        }
        // A sequence's wait does not throw to the caller: a refused one logs an error and its note
        // does not come.
        probe.startSequence(waitThenNote(probe, c.delay, "odd wait"));
        w.frame();
        EXPECT_EQ(count(journal, "p:Ping"), c.refused ? 0 : 1) << "a negative delay is 0";
        EXPECT_EQ(count(journal, "p:odd wait"), c.refused ? 0 : 1);
        EXPECT_EQ(w.log().contains("waitSeconds"), c.refused);
        // The refused time scale and the refused wait.
        EXPECT_EQ(w.log().errorCount(), c.refused ? 2u : 0u);
        w.run(1.0);
        EXPECT_EQ(count(journal, "p:Tick"), 2);
        EXPECT_EQ(count(journal, "p:waited"), 1);
        EXPECT_EQ(count(journal, "p:Ping"), c.refused ? 0 : 1);
        EXPECT_TRUE(std::isfinite(w.world.time().timeSinceStart));
    }
}

TEST_F(TimedWork, ASequenceEndsWhenItsObjectIsDeactivated) {
    probe->startSequence(noteEveryFrame(*probe));
    w.frames(3);
    EXPECT_EQ(count(journal, "p:frame"), 4);
    // No frame runs between the two calls, so the sequence has to end on deactivation itself and
    // not at a later check.
    probe->gameObject().setActive(false);
    probe->gameObject().setActive(true);
    w.frames(3);
    EXPECT_EQ(count(journal, "p:frame"), 4) << "a deactivated object's sequences do not come back";
    EXPECT_EQ(w.world.sequences().running(), 0u);
}

TEST_F(TimedWork, SequencesStartedAfterTheEarlierOnesEndedStillEndWithTheirObject) {
    // The component's list of sequences empties and fills again, each way it can empty.
    probe->startSequence(waitThenNote(*probe, 0.1, "first"));
    w.run(0.5);
    ASSERT_EQ(count(journal, "p:first"), 1);
    probe->startSequence(noteEveryFrame(*probe));
    // The first time the list emptied because its sequence finished; here it empties by
    // deactivation.
    probe->gameObject().setActive(false);
    probe->gameObject().setActive(true);
    probe->startSequence(waitThenNote(*probe, 0.1, "second"));
    probe->startSequence(noteEveryFrame(*probe));
    w.frames(2);
    EXPECT_EQ(count(journal, "p:frame"), 1 + 3) << "the first loop ended with its object";
    probe->gameObject().setActive(false);
    w.run(0.5);
    EXPECT_EQ(count(journal, "p:frame"), 4);
    EXPECT_EQ(count(journal, "p:second"), 0);
    EXPECT_EQ(w.world.sequences().running(), 0u);
}

TEST_F(TimedWork, ASequenceSurvivesItsComponentBeingDisabled) {
    probe->startSequence(noteEveryFrame(*probe));
    probe->setEnabled(false);
    w.frames(2);
    // Once at its start and once in each of the two frames, even though the component is disabled.
    EXPECT_EQ(count(journal, "p:frame"), 3);
}

TEST_F(TimedWork, ASequenceEndsWithItsComponent) {
    probe->startSequence(waitThenNote(*probe, 1.0, "waited"));
    w.world.destroy(*probe);
    w.run(2.0);
    EXPECT_EQ(count(journal, "p:waited"), 0);
    EXPECT_EQ(w.world.sequences().running(), 0u);
}

TEST(TimedWorkSequences, DestroyingAComponentEndsAllItsSequencesAndOnlyThose) {
    // 2 x 32,768 sequences on one component: more than a 16-bit count of them holds.
    for (const int many : {1, 3, 32'768}) {
        SCOPED_TRACE(many);
        Journal journal;
        test::TestWorld w;
        auto& doomed = w.object("doomed").addComponent<test::StepProbe>();
        auto& other = w.object("other").addComponent<test::StepProbe>();
        doomed.journal = other.journal = &journal;
        doomed.label = "d";
        other.label = "o";
        // The other probe starts one sequence before the doomed ones and one after, so removing
        // those must spare neighbours on both sides.
        other.startSequence(waitThenNote(other, 0.5, "quick"));
        for (int i = 0; i < many; ++i) {
            doomed.startSequence(waitThenNote(doomed, 1.0, "slow"));
            doomed.startSequence(noteEveryFrame(doomed));
        }
        other.startSequence(waitThenNote(other, 1.0, "slow"));
        EXPECT_EQ(w.world.sequences().running(), 2u * many + 2);
        // The destruction takes effect within the next frame, after the endless loops have resumed
        // once more.
        w.world.destroy(doomed);
        w.frame();
        EXPECT_EQ(w.world.sequences().running(), 2u);
        w.run(1.5);
        EXPECT_EQ(count(journal, "d:slow"), 0);
        EXPECT_EQ(count(journal, "d:frame"), 2 * many) << "at its start, then in the last frame";
        EXPECT_EQ(count(journal, "o:quick"), 1);
        EXPECT_EQ(count(journal, "o:slow"), 1);
        EXPECT_EQ(w.world.sequences().running(), 0u);
    }
}

engine::Sequence deactivateSelf(test::StepProbe& probe) {
    co_await engine::nextFrame();
    // The coroutine is running at this point and carries on to its next co_await, where it ends
    // without being resumed.
    probe.gameObject().setActive(false);
    probe.note("after-deactivate");
    co_await engine::nextFrame();
    probe.note("never");
}

TEST_F(TimedWork, ASequenceThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
    probe->startSequence(deactivateSelf(*probe));
    w.frames(3);
    EXPECT_EQ(count(journal, "p:after-deactivate"), 1);
    EXPECT_EQ(count(journal, "p:never"), 0);
}

TEST(Random, TheSameSeedRepeatsAndRangesHold) {
    engine::Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const int n = a.range(7);
        EXPECT_EQ(n, b.range(7));
        EXPECT_GE(n, 0);
        // The integer range leaves out its upper bound, while the float range below may return
        // either end.
        EXPECT_LT(n, 7);
        const float f = a.range(-2.0f, 3.0f);
        EXPECT_EQ(f, b.range(-2.0f, 3.0f));
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
    }
    // An empty range gives 0, the same as a range of one value.
    EXPECT_EQ(a.range(0), 0);
    EXPECT_EQ(a.range(1), 0);
}

}  // namespace
