/*
 * Checks when objects and components die, what handles to them read afterwards, and how lookups
 * and transforms treat inactive or reparented objects. Each test builds its own world, takes
 * handles while the targets are alive, asks for a destroy and then steps frames. Once the frame
 * that carries out a destroy has run, raw references to the dead targets dangle, so from there on
 * the tests read only handles, the world's queries and the survivors.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

// Adds to a dying object from its own disable or destroy step.
class DeathSpawner : public engine::Component {
  public:
    enum class Action { AddComponent, CreateChild, AdoptLiveObject };
    Action action = Action::AddComponent;
    // Picks which of the two steps acts; the other does nothing, so the addition happens once per
    // death.
    bool inDisable = false;
    engine::GameObject* target = nullptr;  // the dying object to add to
    engine::GameObject* stray = nullptr;   // the live object adopted
    // Outside the spawner, which is gone when they are read.
    engine::Ref<engine::Component>* addedComponent = nullptr;
    engine::ObjectRef* createdChild = nullptr;

    void onDisable() override {
        if (inDisable) {
            act();
        }
    }
    void onDestroy() override {
        if (!inDisable) {
            act();
        }
    }

  private:
    // Runs while the target is being torn down. Results go out through the pointers, so the test
    // can read them after the spawner is gone.
    void act() {
        switch (action) {
            // The one handle is overwritten on each pass, so the test follows the last of the
            // eight components.
            case Action::AddComponent:
                // Several, so the object's component list must grow past its capacity.
                for (int i = 0; i < 8; ++i) {
                    *addedComponent =
                        engine::Ref<engine::Component>(&target->addComponent<test::StepProbe>());
                }
                break;
            // The new child gets a component too, so that it has steps of its own to run when it
            // dies.
            case Action::CreateChild:
                *createdChild = engine::ObjectRef(&world().createObject("late child", target));
                (*createdChild)->addComponent<test::StepProbe>();
                break;
            case Action::AdoptLiveObject:
                stray->setParent(target, false);
                break;
        }
    }
};
const engine::Registration<DeathSpawner> spawnerRegistration("LifetimeDeathSpawner", nullptr);

TEST(Lifetime, WhatADyingObjectsStepsAddToItDiesWithItAtTheSameEndOfFrame) {
    using Action = DeathSpawner::Action;
    struct Case {
        Action action;
        bool inDisable;
        bool onChild;  // the spawner sits on a child and adds to the dying root
    };
    // Each action is tried from both the disable and the destroy step, and with the spawner both
    // on the dying root and on its child.
    const Case cases[] = {
        {Action::AddComponent, false, false},    {Action::AddComponent, true, false},
        {Action::AddComponent, false, true},     {Action::CreateChild, false, false},
        {Action::CreateChild, true, false},      {Action::CreateChild, false, true},
        {Action::AdoptLiveObject, false, false}, {Action::AdoptLiveObject, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.action) << " disable "
                                          << c.inDisable << " child " << c.onChild);
        // Declared before the world so that it is destroyed after it: a stray that survives to the
        // end still has a probe pointing here while the world is torn down.
        std::vector<std::string> journal;
        test::TestWorld w;
        auto& root = w.object("root");
        // Both branches are lvalues, so this binds a reference and copies nothing; without a
        // child, the holder is the root itself.
        auto& holder = c.onChild ? w.object("child", &root) : root;
        auto& spawner = holder.addComponent<DeathSpawner>();
        spawner.action = c.action;
        spawner.inDisable = c.inDisable;
        spawner.target = &root;
        engine::Ref<engine::Component> addedComponent;
        engine::ObjectRef createdChild;
        spawner.addedComponent = &addedComponent;
        spawner.createdChild = &createdChild;
        auto& stray = w.object("stray");
        auto& strayProbe = stray.addComponent<test::StepProbe>();
        strayProbe.journal = &journal;
        strayProbe.label = "stray";
        spawner.stray = &stray;
        engine::ObjectRef strayRef(&stray);
        engine::Ref<DeathSpawner> spawnerRef(&spawner);
        // Lets a frame pass while everything is alive, then drops what the probe wrote, so the
        // journal holds only entries from the destroy onwards.
        w.frame();
        journal.clear();

        w.world.destroy(root);
        // A single frame has to finish both the root and whatever its steps added; something left
        // for a later frame would fail the checks below.
        w.frame();
        EXPECT_FALSE(spawnerRef);
        if (c.action == Action::AddComponent) {
            EXPECT_FALSE(addedComponent) << "the added component died with its object";
        }
        if (c.action == Action::CreateChild) {
            EXPECT_FALSE(createdChild) << "the child died with its parent";
            EXPECT_EQ(w.world.find("late child"), nullptr);
        }
        if (c.action == Action::AdoptLiveObject) {
            EXPECT_FALSE(strayRef) << "the adopted object died with its new parent";
            // Stepping back two from the end is undefined on a shorter journal, so the size is
            // asserted first. Only the last two entries are compared, as the probe may have
            // written other steps earlier in the frame.
            ASSERT_GE(journal.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(journal.end() - 2, journal.end()),
                      (std::vector<std::string>{"stray:disable", "stray:destroy"}))
                << "it ran its own destroy steps, last";
        } else {
            EXPECT_TRUE(strayRef);
        }
        // Catches survivors that no handle here follows, and empty places left in the object list.
        for (const auto& object : w.world.objects()) {
            ASSERT_TRUE(object);
            EXPECT_TRUE(object->name() == "stray") << object->name() << " outlived its parent";
        }
        // Further frames would touch a leftover pointer to something already destroyed.
        w.frames(2);
    }
}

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
    // The two runs fall either side of the one-second delay: 0.9 s in total, then 1.1 s.
    // Deactivating the object after the request must not stop the countdown.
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
    // The object must also drop the component from its own list, not just leave handles to it
    // empty.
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
    // The hidden object was created first and has the same tag, so this passes only if inactive
    // objects are skipped. Matching is by exact case: "PLAYER" finds neither "Player" nor
    // "player".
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
    // The leaf was never deactivated itself, but its inactive parent hides it from the default
    // search. Passing true includes it, with the root's own component first.
    EXPECT_EQ(root.getComponentsInChildren<test::StepProbe>(), (std::vector<test::StepProbe*>{&a}));
    EXPECT_EQ(root.getComponentsInChildren<test::StepProbe>(true),
              (std::vector<test::StepProbe*>{&a, &b}));
    EXPECT_EQ(w.world.findFirst<test::StepProbe>(), &a);
    // Asking for the base class finds the derived probe; the count is one because the probe under
    // the inactive parent is left out.
    EXPECT_EQ(w.world.findAll<engine::Component>().size(), 1u);
}

TEST(Lifetime, WorldTransformsFollowTheParent) {
    test::TestWorld w;
    auto& parent = w.object("parent");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(engine::fromEulerDegrees({0, 90, 0}));
    auto& child = w.object("child", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // The parent's quarter turn about y carries the child's local (0, 0, 1) to (1, 0, 0), and
    // adding the parent's (10, 0, 0) gives x = 11, z = 0. The tolerance absorbs float rounding in
    // the rotation.
    const engine::Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // With no parent, local and world positions coincide, so the local x changes from 0 to 11
    // while the child stays where it was.
    child.setParent(nullptr);
    EXPECT_NEAR(child.transform().localPosition().x, 11.0f, 1e-5f) << "world position kept";
}

}  // namespace
