/*
 * Checks that a crate is put on one of the listed spots at start and moves to a different one at
 * each press. Spots lays out places that can be told apart by position, so a test can work out
 * where the crate is and compare that with the component's own index. Seeded worlds make the
 * random draws repeatable.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/ChangePositionOnStart.h"
#include "tests/support/TestWorld.h"

namespace {

struct Spots {
    explicit Spots(test::TestWorld& w, int count) {
        // Spot i stands at x = 10(i + 1) and is turned 30i degrees about y, so spot 2 is at x =
        // 30, turned 60. None is at the origin, where it could be mistaken for a place no spot has
        // set.
        for (int i = 0; i < count; ++i) {
            auto& spot = w.object("spot " + std::to_string(i));
            spot.transform().setPosition({10.0f * static_cast<float>(i + 1), 0, 0});
            spot.transform().setRotation(engine::fromEulerDegrees({0, 30.0f * i, 0}));
            refs.emplace_back(&spot);
        }
    }
    int indexOf(const engine::GameObject& object) const {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            if (glm::length(refs[i]->transform().position() - object.transform().position()) <
                1e-4f) {
                return static_cast<int>(i);
            }
        }
        // No spot within the tolerance: the crate has not been placed on the list at all.
        return -1;
    }
    std::vector<engine::ObjectRef> refs;
};

TEST(ChangePositionOnStart, StartsOnARandomSpotAndNeverPressesOntoTheSameOne) {
    for (int count : {2, 3, 5}) {
        SCOPED_TRACE(count);
        std::set<int> startSpots;
        for (std::uint64_t seed = 1; seed <= 12; ++seed) {
            test::TestWorld w(seed);
            Spots spots(w, count);
            auto& crate = w.object("crate");
            auto& placer = crate.addComponent<ChangePositionOnStart>();
            placer.Positions = spots.refs;
            w.frame();
            int at = spots.indexOf(crate);
            ASSERT_GE(at, 0);
            EXPECT_EQ(placer.posNum, at);
            // A quaternion and its negative are the same rotation, hence the absolute value. A
            // neighbouring spot, 30 degrees away, would give cos(15°), about 0.966, and fail.
            EXPECT_GT(std::abs(glm::dot(crate.transform().rotation(),
                                        spots.refs[at]->transform().rotation())),
                      0.9999f);
            startSpots.insert(at);
            for (int press = 0; press < 10; ++press) {
                w.world.callOperation(placer, "ChangePosOnButtonPress", {});
                const int next = spots.indexOf(crate);
                EXPECT_NE(next, at);
                if (count == 2) {
                    EXPECT_EQ(next, 1 - at) << "two spots alternate";
                }
                EXPECT_EQ(placer.posNum, next);
                at = next;
            }
        }
        // Gathered over twelve seeds: a fixed start spot would leave a single entry in the set.
        EXPECT_GT(startSpots.size(), 1u) << "the start spot is drawn";
    }
}

TEST(ChangePositionOnStart, OneSpotOrNoneNeitherHangsNorReadsOutsideTheList) {
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        test::TestWorld w;
        Spots spots(w, count);
        auto& crate = w.object("crate");
        // The crate starts on no spot, so staying put with an empty list can be told from being
        // placed on the single spot at x = 10.
        crate.transform().setPosition({-3, 0, 0});
        auto& placer = crate.addComponent<ChangePositionOnStart>();
        placer.Positions = spots.refs;
        w.frame();
        const engine::Vec3 placed = crate.transform().position();
        EXPECT_EQ(placed, count == 0 ? engine::Vec3(-3, 0, 0) : engine::Vec3(10, 0, 0));
        for (int press = 0; press < 3; ++press) {
            w.world.callOperation(placer, "ChangePosOnButtonPress", {});
        }
        EXPECT_EQ(crate.transform().position(), placed) << "there is no other spot to go to";
        EXPECT_EQ(placer.posNum, 0);
        EXPECT_EQ(w.log().errorCount(), 0u);
    }
}

}  // namespace
