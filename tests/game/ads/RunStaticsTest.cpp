/*
 * Checks that class-wide values, which outlive any single world, are back at their first values
 * when a new run begins. Each table entry pairs a step that moves a value with a test that it is
 * back, and both tests walk the same table, so one more entry covers a new value in both. One test
 * ends the world, the other calls resetClassWideValues() while the earlier world still lives.
 */
#include "game/ads/RunStatics.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/enemies/ZombieAI.h"
#include "game/level/GameController.h"
#include "game/scripting/PriorityHudMarker.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/game/ads/AdsFixture.h"

namespace {

/// One class-wide value: how a run moves it off its first value, and whether it is back there.
struct ClassWideValue {
    const char* name;
    std::function<void(test::TestWorld&)> move;
    std::function<bool()> atFirstValue;
};

const ClassWideValue kValues[] = {
    {"GameController::zombieKill", [](test::TestWorld&) { GameController::zombieKill = 7; },
     [] { return GameController::zombieKill == 0; }},
    {"ZombieAI::TempCounter", [](test::TestWorld&) { ZombieAI::TempCounter = 2.0f; },
     [] { return ZombieAI::TempCounter == 0.0f; }},
    {"PriorityHudMarker::priorityValueStatic",
     [](test::TestWorld&) { PriorityHudMarker::priorityValueStatic = 3; },
     [] { return PriorityHudMarker::priorityValueStatic == 0; }},
    {"WeaponManager::shoot", [](test::TestWorld&) { shooter::WeaponManager::shoot = true; },
     [] { return !shooter::WeaponManager::shoot; }},
    {"the kept AdsManager",
     [](test::TestWorld& w) {
         test::AdsFixture ads(w);
         ads.adsObject();
         // An ASSERT in a lambda leaves only the lambda; the check after the move in each test
         // then notices a value that was not moved.
         ASSERT_NE(AdsManager::Instance(w.world), nullptr);
     },
     [] { return !AdsManager::Instantiated() && !AdsManager::Destroyed(); }},
    {"menu_ads::displayedOnce and its kept AdsManager",
     [](test::TestWorld& w) {
         test::AdsFixture ads(w);
         ads.adsObject(true);
         w.frame();
         ASSERT_TRUE(menu_ads::instance.get());
         // Set by hand, so the value has moved whether or not an advert was shown during the
         // single frame above.
         menu_ads::displayedOnce = true;
     },
     [] { return !menu_ads::displayedOnce && !menu_ads::instance.get(); }},
};

TEST(RunStatics, EveryClassWideValueStartsAfreshWhenAWorldEnds) {
    for (const ClassWideValue& value : kValues) {
        SCOPED_TRACE(value.name);
        auto world = std::make_unique<test::TestWorld>();
        // Brings the service into this world, so that it is there when the world ends.
        world->world.service<RunStatics>();
        value.move(*world);
        // Without this check a move that did nothing would let the last check pass with no reset
        // at all.
        ASSERT_FALSE(value.atFirstValue()) << "the run did not move it";
        world.reset();
        EXPECT_TRUE(value.atFirstValue());
    }
}

TEST(RunStatics, EveryClassWideValueStartsAfreshWhenARunStartsWhileAnEarlierWorldLives) {
    for (const ClassWideValue& value : kValues) {
        SCOPED_TRACE(value.name);
        test::TestWorld earlier;
        value.move(earlier);
        ASSERT_FALSE(value.atFirstValue()) << "the run did not move it";
        // The earlier world is destroyed only at the end of the pass, so the check below sees the
        // work of this call alone.
        RunStatics::resetClassWideValues();
        EXPECT_TRUE(value.atFirstValue());
    }
}

}  // namespace
