/*
 * Exercises the scheme that passes a red tint between the markers listed in a hudSystemManager.
 * Showing a marker whose rank is above the static priorityValueStatic raises that value to its
 * rank and tints it red, the others white. Hiding a marker starts a walk down from the current
 * value: a shown marker one rank below takes red, an unshown one lowers the value by one, and the
 * walk goes on until 0. Two log lines trace its path, one per list entry when recolouring and one
 * per unshown rank, the latter written after the recolouring.
 */
#include "game/scripting/hudSystemManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/enemies/RagdollHelper.h"
#include "game/scripting/PriorityHudMarker.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr engine::Color kRed = hudSystemManager::kRed;
constexpr engine::Color kWhite = hudSystemManager::kWhite;
constexpr const char* kLoopLine = "in loop in degrade function";
constexpr const char* kElseLine = "in degrade more function in else statement";

/// A manager with `count` listed markers of ranks 0 up, all participating and hidden from the
/// start, past their 5-second start-up window.
struct Priorities : ::testing::Test {
    // Index in markers, rank and place in the manager's list are the same number here. The fields
    // are set before the first frame so that start-up finds them.
    void build(int count) {
        manager = &w.object("huds").addComponent<hudSystemManager>();
        for (int rank = 0; rank < count; ++rank) {
            auto& m = w.object("marker " + std::to_string(rank)).addComponent<PriorityHudMarker>();
            m.myPriority = rank;
            m.toChangePriority = true;
            m.showOnStart = false;
            manager->blHuds.emplace_back(&m);
            markers.push_back(&m);
        }
        w.frame();
        w.run(5.1);
        // The tests compare the complete log, so it has to be empty when they begin.
        w.log().clear();
    }

    std::vector<engine::Color> tints() const {
        std::vector<engine::Color> out;
        // Reads through raw pointers, so no marker may have been destroyed.
        for (const PriorityHudMarker* m : markers) {
            out.push_back(m->tint);
        }
        return out;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const engine::LogLine& line : w.world.log().lines()) {
            out.push_back(line.text);
        }
        return out;
    }

    // The value is static and would otherwise reach the next test.
    void TearDown() override { PriorityHudMarker::priorityValueStatic = 0; }

    test::TestWorld w;
    hudSystemManager* manager = nullptr;
    std::vector<PriorityHudMarker*> markers;
};

TEST_F(Priorities, ShowingAHigherRankTurnsItRedAndALowerOneChangesNothing) {
    build(3);
    markers[2]->show();
    EXPECT_EQ(tints(), (std::vector{kWhite, kWhite, kRed}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 2);
    EXPECT_TRUE(markers[2]->iAmActivated);

    markers[0]->tint = {0, 1, 0, 1};  // a lower or equal rank must not recolour anything
    markers[1]->show();
    // Rank 2 equals the current value, and a rank has to be higher to recolour.
    markers[2]->show();
    EXPECT_EQ(tints(), (std::vector{engine::Color{0, 1, 0, 1}, kWhite, kRed}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 2);
    EXPECT_TRUE(markers[1]->iAmActivated);
}

TEST_F(Priorities, HidingTheRedMarkerFallsBackToTheShownOneJustBelow) {
    build(3);
    markers[1]->show();
    markers[2]->show();
    markers[2]->hide();
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 2) << "the priority stays where it was";
    EXPECT_FALSE(markers[2]->iAmActivated);
    // Three lines for one recolouring of three entries; the two shows above logged nothing.
    EXPECT_EQ(lines(), (std::vector<std::string>(3, kLoopLine)));

    w.log().clear();
    markers[2]->show();
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite})) << "2 is not above 2";
    EXPECT_TRUE(lines().empty());
}

TEST_F(Priorities, HidingPastAnUnshownMarkerLowersThePriorityAndLogsAfterTheRecolouring) {
    build(3);
    markers[0]->show();
    markers[2]->show();
    markers[2]->hide();
    EXPECT_EQ(tints(), (std::vector{kRed, kWhite, kWhite}));
    // From 2, rank 1 is not shown, so the value drops to 1; rank 0 is shown and takes red, with
    // the value still one above it.
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{kLoopLine, kLoopLine, kLoopLine, kElseLine}));
}

TEST_F(Priorities, OneElseLineForEveryUnshownMarkerPassed) {
    build(5);
    markers[0]->show();
    markers[4]->show();
    markers[4]->hide();
    EXPECT_EQ(tints(), (std::vector{kRed, kWhite, kWhite, kWhite, kWhite}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    std::vector<std::string> expected(5, kLoopLine);
    // Ranks 3, 2 and 1 are passed, taking the value from 4 to 1.
    expected.insert(expected.end(), 3, kElseLine);
    EXPECT_EQ(lines(), expected);
}

TEST_F(Priorities, HidingAnyParticipatingMarkerWalksDownFromTheCurrentPriority) {
    build(3);
    markers[1]->show();
    markers[2]->show();
    markers[0]->show();
    markers[0]->hide();  // not the red one, yet the walk runs from priority 2
    // Marker 2 loses red although it is still shown, because the walk looks below 2 and finds
    // marker 1.
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 2);
}

TEST_F(Priorities, TheWalkStopsAtRankZeroAndLeavesTheTintsAlone) {
    build(3);
    markers[2]->show();
    markers[1]->show();
    markers[1]->hide();
    // 1 and 0 are not shown: the walk passes both and stops; marker 2 is still up and stays red.
    EXPECT_EQ(tints(), (std::vector{kWhite, kWhite, kRed}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{kElseLine, kElseLine}));

    // From 0 with nothing shown below, nothing happens at all (and the walk ends).
    w.log().clear();
    markers[2]->hide();
    EXPECT_EQ(tints(), (std::vector{kWhite, kWhite, kRed}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 0);
    EXPECT_TRUE(lines().empty());

    // Rank 1 is above the value 0, so red leaves the hidden marker 2.
    markers[1]->show();
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite})) << "the next shown rank takes red";
}

TEST_F(Priorities, HidesInTheFirstFiveSecondsLeaveTheSchemeAlone) {
    manager = &w.object("huds").addComponent<hudSystemManager>();
    for (int rank = 0; rank < 2; ++rank) {
        auto& m = w.object("marker").addComponent<PriorityHudMarker>();
        m.myPriority = rank;
        m.toChangePriority = true;
        manager->blHuds.emplace_back(&m);
        markers.push_back(&m);
    }
    w.frame();
    markers[0]->show();
    markers[1]->show();
    ASSERT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    // Together with the first frame this stays just short of 5 seconds.
    w.run(4.9);
    markers[1]->hide();
    EXPECT_TRUE(markers[1]->iAmActivated) << "still counted as shown";
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);

    w.run(0.2);
    // Rank 1 is already the current value and red, so this show changes nothing; the hide then
    // walks to rank 0.
    markers[1]->show();
    markers[1]->hide();
    EXPECT_FALSE(markers[1]->iAmActivated);
    EXPECT_EQ(tints(), (std::vector{kRed, kWhite}));
}

TEST_F(Priorities, EveryMarkersStartUpResetsTheCurrentPriority) {
    build(3);
    markers[2]->show();
    ASSERT_EQ(PriorityHudMarker::priorityValueStatic, 2);
    auto& late = w.object("late marker").addComponent<PriorityHudMarker>();
    late.toChangePriority = false;  // even one that takes no part in the scheme
    w.frame();
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 0);
    // Rank 1 beats the reset value, so it takes red from marker 2, which is still shown.
    markers[1]->show();
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite}));
}

TEST_F(Priorities, ANonParticipatingMarkerNeverTouchesColoursOrThePriority) {
    build(3);
    markers[1]->show();
    markers[2]->toChangePriority = false;
    markers[2]->show();
    // With the flag off, show and hide skip the scheme, including iAmActivated.
    EXPECT_FALSE(markers[2]->iAmActivated);
    markers[2]->hide();
    EXPECT_EQ(tints(), (std::vector{kWhite, kRed, kWhite}));
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Priorities, UpdatingToAPriorityOutsideTheListTintsEveryMarkerWhite) {
    build(3);
    markers[1]->show();
    for (int outside : {3, 7, -1}) {
        SCOPED_TRACE(outside);
        // No entry matches, so marker 1 loses red in the first round.
        manager->updateHudsPriority(outside);
        EXPECT_EQ(tints(), (std::vector{kWhite, kWhite, kWhite}));
    }
}

TEST_F(Priorities, GoneMarkersAndRanksBeyondTheListCountAsNotShown) {
    build(3);
    markers[0]->show();
    markers[2]->show();
    w.world.destroy(markers[1]->gameObject());
    w.frame();
    PriorityHudMarker::priorityValueStatic = 4;  // a rank the list does not reach
    markers[2]->hide();
    // The walk passes rank 3 (not in the list), 2 (just hidden) and 1 (destroyed) and ends at 0.
    // The tints are read one by one, since tints() would use the destroyed marker.
    EXPECT_EQ(markers[0]->tint, kRed);
    EXPECT_EQ(markers[2]->tint, kWhite);
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 1);
    std::vector<std::string> expected(3, kLoopLine);
    expected.insert(expected.end(), 3, kElseLine);
    EXPECT_EQ(lines(), expected);
}

TEST_F(Priorities, WithAnEmptyListOrNoManagerOnlyThePriorityMoves) {
    build(0);
    auto& m = w.object("unlisted").addComponent<PriorityHudMarker>();
    m.myPriority = 2;
    m.toChangePriority = true;
    // This marker came after build(), so it needs its own start-up time.
    w.run(5.1);
    m.show();
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 2);
    EXPECT_EQ(m.tint, kWhite);
    m.hide();  // the walk finds no listed marker and stops at rank 0
    EXPECT_EQ(PriorityHudMarker::priorityValueStatic, 0);

    w.world.destroy(manager->gameObject());
    w.frame();
    // With the manager gone, both calls still have to run and leave the tint alone.
    m.show();
    m.hide();
    EXPECT_EQ(m.tint, kWhite);
}

TEST_F(Priorities, AGetUpTurnOnShowsTheEnemysMarker) {
    build(3);
    markers[0]->show();
    markers[2]->gameObject().addComponent<RagdollHelper>();
    w.frame();
    // turnOn() reaches the marker on its own object, and rank 2 is above 0, so it turns red.
    markers[2]->gameObject().getComponent<RagdollHelper>()->turnOn();
    EXPECT_TRUE(markers[2]->isShown());
    EXPECT_EQ(tints(), (std::vector{kWhite, kWhite, kRed}));
}

}  // namespace
