/*
 * On the player's entry, setParentOnTriggerEnter moves one object under another while its pose in
 * the world stays the same. The fixture gives the lift and the crate different positions and
 * rotations, so a move that kept the local pose instead would be noticed. Further tests cover the
 * scene root as target, repeated entries, a target that would close a loop in the hierarchy, and
 * nothing to move.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/setParentOnTriggerEnter.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

struct setParentOnTriggerEnterTest : ::testing::Test {
    setParentOnTriggerEnterTest() {
        lift.transform().setPosition({5, 2, 0});
        lift.transform().setRotation(engine::fromEulerDegrees({0, 90, 0}));
        crate.transform().setPosition({1, 0, 3});
        crate.transform().setRotation(engine::fromEulerDegrees({0, 30, 0}));
        mover.parentObject = &crate;
        mover.parentTo = &lift;
    }
    void expectPoseKept() {
        EXPECT_LT(glm::length(crate.transform().position() - engine::Vec3(1, 0, 3)), 1e-4f);
        const engine::Quat expected = engine::fromEulerDegrees({0, 30, 0});
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped.
        EXPECT_GT(std::abs(glm::dot(crate.transform().rotation(), expected)), 0.9999f);
    }
    bool volumeExists() { return f.w.world.find("volume") != nullptr; }

    test::PlayerVolumeFixture f;
    engine::GameObject& lift = f.w.object("lift");
    engine::GameObject& crate = f.w.object("crate");
    setParentOnTriggerEnter& mover = f.add<setParentOnTriggerEnter>();
};

TEST_F(setParentOnTriggerEnterTest, PutsTheObjectUnderItsNewParentKeepingItsPoseInTheWorld) {
    f.enter();
    EXPECT_EQ(crate.parent(), &lift);
    expectPoseKept();
    EXPECT_FALSE(volumeExists());
}

TEST_F(setParentOnTriggerEnterTest, AnUnsetOrDestroyedParentMeansTheSceneRoot) {
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed parent" : "unset parent");
        test::PlayerVolumeFixture g;
        auto& oldParent = g.w.object("old parent");
        oldParent.transform().setPosition({0, 3, 0});
        auto& box = g.w.object("box", &oldParent);
        // Under a parent at (0, 3, 0) this puts the box at (1, 3, 0) in the world, which it must
        // keep at the root.
        box.transform().setLocalPosition({1, 0, 0});
        auto& goneParent = g.w.object("gone");
        auto& m = g.add<setParentOnTriggerEnter>();
        m.parentObject = &box;
        m.parentTo = destroyed ? &goneParent : nullptr;
        // Destroyed in both rounds, but only the destroyed-parent round has parentTo pointing at
        // it.
        g.w.world.destroy(goneParent);
        g.w.frame();
        g.enter();
        EXPECT_EQ(box.parent(), nullptr);
        EXPECT_LT(glm::length(box.transform().position() - engine::Vec3(1, 3, 0)), 1e-4f);
    }
}

TEST_F(setParentOnTriggerEnterTest, WithoutSelfDestroyItStaysAndActsAgain) {
    mover.selfDestroy = false;
    f.enter();
    // Takes the crate out again, so only a second reaction can put it back under the lift.
    crate.setParent(nullptr);
    f.leave();
    f.enter();
    EXPECT_EQ(crate.parent(), &lift);
    EXPECT_TRUE(volumeExists());
}

TEST_F(setParentOnTriggerEnterTest, AParentInsideTheMovedObjectIsRefusedWithoutALoop) {
    auto& inside = f.w.object("inside", &crate);
    // Covers the crate as its own parent and the crate under its own child; both would make a
    // loop.
    for (engine::GameObject* target : {&crate, &inside}) {
        SCOPED_TRACE(target->name());
        mover.parentTo = target;
        mover.selfDestroy = false;
        // Without this the second round could pass on the first round's message.
        f.w.log().clear();
        f.enter();
        f.leave();
        EXPECT_EQ(crate.parent(), nullptr);
        EXPECT_EQ(inside.parent(), &crate);
        expectPoseKept();
        EXPECT_TRUE(f.w.log().contains("cannot be put under"));
    }
}

TEST_F(setParentOnTriggerEnterTest, AnUnsetObjectToMoveStopsTheReaction) {
    mover.parentObject = nullptr;
    f.enter();
    EXPECT_TRUE(volumeExists());
    EXPECT_EQ(f.w.log().errorCount(), 1u);
}

}  // namespace
