#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Lifetime, DestroyHappensAtTheEndOfTheFrameAndHandlesThenReadNone) {
    test::TestWorld w;
    auto& parent = w.object("parent");
    auto& child = w.object("child", &parent);
    auto& probe = child.addComponent<test::StepProbe>();
    engine::ObjectRef parentRef(&parent), childRef(&child);
    engine::Ref<test::StepProbe> probeRef(&probe);

    w.world.destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the end of the frame";
    w.frame();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(w.world.find("child"), nullptr);

    // A new object may reuse the slot; the old handle must still read none.
    auto& reborn = w.object("reborn");
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(engine::ObjectRef(&reborn).get(), &reborn);
}

TEST(Lifetime, DelayedDestroyOfAnInactiveObjectStillHappens) {
    test::TestWorld w;
    auto& object = w.object("doomed");
    engine::ObjectRef ref(&object);
    w.world.destroy(object, 1.0);
    object.setActive(false);
    w.run(0.9);
    EXPECT_TRUE(ref);
    w.run(0.2);
    EXPECT_FALSE(ref);
}

TEST(Lifetime, DestroyingAComponentLeavesItsObject) {
    test::TestWorld w;
    auto& object = w.object();
    auto& probe = object.addComponent<test::StepProbe>();
    engine::Ref<test::StepProbe> ref(&probe);
    w.world.destroy(probe);
    w.frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.getComponent<test::StepProbe>(), nullptr);
    EXPECT_TRUE(engine::ObjectRef(&object));
}

TEST(Lifetime, FindByTagIsExactAndSkipsInactiveObjects) {
    test::TestWorld w;
    auto& hidden = w.object("hidden");
    hidden.setTag("Player");
    hidden.setActive(false);
    w.object("lower").setTag("player");
    auto& shown = w.object("shown");
    shown.setTag("Player");
    EXPECT_EQ(w.world.findWithTag("Player"), &shown);
    EXPECT_EQ(w.world.findWithTag("PLAYER"), nullptr);
    hidden.setActive(true);
    EXPECT_EQ(w.world.findWithTag("Player"), &hidden) << "the first in creation order";
}

TEST(Lifetime, ComponentQueriesFindSubclassesAndDescendants) {
    test::TestWorld w;
    auto& root = w.object("root");
    auto& mid = w.object("mid", &root);
    auto& leaf = w.object("leaf", &mid);
    auto& a = root.addComponent<test::StepProbe>();
    auto& b = leaf.addComponent<test::StepProbe>();
    mid.setActive(false);
    EXPECT_EQ(root.getComponentsInChildren<test::StepProbe>(), (std::vector<test::StepProbe*>{&a}));
    EXPECT_EQ(root.getComponentsInChildren<test::StepProbe>(true),
              (std::vector<test::StepProbe*>{&a, &b}));
    EXPECT_EQ(w.world.findFirst<test::StepProbe>(), &a);
    EXPECT_EQ(w.world.findAll<engine::Component>().size(), 1u);
}

TEST(Lifetime, WorldTransformsFollowTheParent) {
    test::TestWorld w;
    auto& parent = w.object("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(engine::fromEulerDegrees({0, 90, 0}));
    auto& child = w.object("child", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    const engine::Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    child.setParent(nullptr);
    EXPECT_NEAR(child.transform().localPosition().x, 11.0f, 1e-5f) << "world position kept";
}

}  // namespace
