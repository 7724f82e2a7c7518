/*
 * Checks how the physics step turns overlaps between a trigger collider and another collider into
 * enter, stay and exit calls. Tests build a small scene, move or edit it, run physics steps and
 * then look at the journal, where probes write entries of the form "receiver:event:other". Moving
 * an object writes nothing by itself; the overlap is noticed on the next step. Entries pile up in
 * the order of delivery, so a test with several phases clears the journal between them. Comparing
 * a whole journal also catches extra, missing or reordered calls.
 */
#include <functional>

#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;
using Journal = std::vector<std::string>;

// A trigger sphere at the origin and a solid unit box far away on +X, each with a probe.
struct TriggerRig : test::PhysicsRig {
    // Starts with the pair well apart: the sphere reaches x = 1 and the box begins near x = 9.5.
    // No step is run here, so a test can still add bodies or change colliders before physics first
    // sees the scene.
    TriggerRig() {
        zone = &object("zone", Vec3(0.0f));
        zoneCollider = &sphere(*zone, 1.0f, true);
        zoneProbe = &probe(*zone, "zone");
        mover = &object("mover", Vec3(10.0f, 0.0f, 0.0f));
        moverCollider = &box(*mover);
        moverProbe = &probe(*mover, "mover");
    }
    // At x = 0.5 the box's centre lies inside the sphere of radius 1. Neither move helper steps,
    // so the caller must.
    void moveIn() { mover->transform().setPosition(Vec3(0.5f, 0.0f, 0.0f)); }
    void moveOut() { mover->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f)); }
    // Brings the mover in and takes the enter steps out of the journal.
    void enter() {
        // The comparison covers the whole journal, so entries left over from an earlier step fail
        // here too.
        moveIn();
        step();
        EXPECT_EQ(journal, (Journal{"zone:enter:mover", "mover:enter:zone"}));
        journal.clear();
    }

    // Set once by the constructor from references to objects in the rig's world. They must not be
    // followed after a test destroys the object.
    engine::GameObject* zone = nullptr;
    engine::SphereCollider* zoneCollider = nullptr;
    test::TriggerProbe* zoneProbe = nullptr;
    engine::GameObject* mover = nullptr;
    engine::BoxCollider* moverCollider = nullptr;
    test::TriggerProbe* moverProbe = nullptr;
};

TEST(Triggers, EnterOnTheFirstStepStayOnLaterStepsExitWhenTheOverlapEnds) {
    struct Case {
        const char* mover;
        std::function<void(TriggerRig&)> make;
    };
    const Case cases[] = {
        {"static collider moved by its transform", [](TriggerRig&) {}},
        {"kinematic body", [](TriggerRig& r) { r.body(*r.mover, 1.0f, true); }},
        {"dynamic body without gravity",
         [](TriggerRig& r) { r.body(*r.mover, 1.0f, false, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mover);
        TriggerRig r;
        c.make(r);
        // A step while apart must stay silent, so the later enter can only come from the move.
        r.step();
        EXPECT_TRUE(r.journal.empty());

        r.enter();
        // Two steps give two pairs of stay entries, the zone's side first in each.
        r.step(2);
        EXPECT_EQ(r.journal, (Journal{"zone:stay:mover", "mover:stay:zone", "zone:stay:mover",
                                      "mover:stay:zone"}));
        r.journal.clear();

        r.moveOut();
        r.step();
        EXPECT_EQ(r.journal, (Journal{"zone:exit:mover", "mover:exit:zone"}));
        r.journal.clear();
        // The exit is reported once; a further step apart adds nothing.
        r.step();
        EXPECT_TRUE(r.journal.empty());
    }
}

TEST(Triggers, LeavingTheWorldEndsTheOverlapWithAnExitOnTheSideStillActive) {
    struct Case {
        const char* what;
        std::function<void(TriggerRig&)> leave;
        // Holds only the receivers that are still active after leave: with the mover gone, just
        // the zone hears the exit.
        Journal expected;
        std::function<void(TriggerRig&)> rejoin;  // empty: cannot come back
    };
    const Case cases[] = {
        {"mover deactivated",
         [](TriggerRig& r) { r.mover->setActive(false); },
         {"zone:exit:mover"},
         [](TriggerRig& r) { r.mover->setActive(true); }},
        {"zone deactivated",
         [](TriggerRig& r) { r.zone->setActive(false); },
         {"mover:exit:zone"},
         [](TriggerRig& r) { r.zone->setActive(true); }},
        {"mover's parent deactivated",
         [](TriggerRig& r) {
             // The mover itself is never switched off here; it becomes inactive only through its
             // parent, and rejoin goes through that same parent.
             r.mover->setParent(&r.w.object("holder"));
             r.mover->parent()->setActive(false);
         },
         {"zone:exit:mover"},
         [](TriggerRig& r) { r.mover->parent()->setActive(true); }},
        // The object stays active, so both sides hear of it.
        {"mover's collider disabled",
         [](TriggerRig& r) { r.moverCollider->setEnabled(false); },
         {"zone:exit:mover", "mover:exit:zone"},
         [](TriggerRig& r) { r.moverCollider->setEnabled(true); }},
        {"zone's collider disabled",
         [](TriggerRig& r) { r.zoneCollider->setEnabled(false); },
         {"zone:exit:mover", "mover:exit:zone"},
         [](TriggerRig& r) { r.zoneCollider->setEnabled(true); }},
        {"mover destroyed",
         [](TriggerRig& r) {
             r.w.world.destroy(*r.mover);
             r.w.frame(0.001f);  // destroys happen at the end of the frame
         },
         {"zone:exit:mover"},
         nullptr},
        {"zone destroyed",
         [](TriggerRig& r) {
             r.w.world.destroy(*r.zone);
             r.w.frame(0.001f);
         },
         {"mover:exit:zone"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerRig r;
        r.enter();
        c.leave(r);
        // Checked before any further step, so an exit put off until the next step would fail.
        EXPECT_EQ(r.journal, c.expected) << "the exit comes at once";
        r.journal.clear();
        r.step();
        EXPECT_TRUE(r.journal.empty()) << "no second exit, no stay";
        // The nullptr of the destroy cases makes an empty function, which tests false. For the
        // others the overlap must begin anew with an enter, not carry on with a stay.
        if (c.rejoin) {
            c.rejoin(r);
            r.step();
            EXPECT_EQ(r.journal, (Journal{"zone:enter:mover", "mover:enter:zone"}));
        }
    }
}

TEST(Triggers, ARigidBodysObjectHearsOfTheTriggersOfItsChildColliders) {
    test::PhysicsRig r;
    auto& zone = r.object("zone", Vec3(0.0f));
    r.sphere(zone, 1.0f, true);
    r.probe(zone, "zone");
    auto& player = r.object("player", Vec3(10.0f, 0.0f, 0.0f));
    r.body(player, 1.0f, true);
    r.probe(player, "player");
    // The position is in world space, so the feet hang 1 below the player. Moving the player to y
    // = 1.5 brings them to y = 0.5, inside the zone.
    auto& feet = r.object("feet", Vec3(10.0f, -1.0f, 0.0f), &player);
    r.box(feet);
    r.probe(feet, "feet");

    player.transform().setPosition(Vec3(0.0f, 1.5f, 0.0f));
    r.step();
    // The zone names the collider's own object, feet, and hears once. The player has no collider
    // but holds the body, so it is told after feet.
    EXPECT_EQ(r.journal, (Journal{"zone:enter:feet", "feet:enter:zone", "player:enter:zone"}));
}

TEST(Triggers, TwoTouchingTriggersReportToEachOther) {
    TriggerRig r;
    // With triggers on both sides, enter() still expects one entry per side, not two.
    r.moverCollider->isTrigger = true;
    r.step();
    r.enter();
}

TEST(Triggers, CollidersOfOneObjectOrOneBodyDoNotTriggerEachOther) {
    test::PhysicsRig r;
    auto& a = r.object("a", Vec3(0.0f));
    // Object a has both colliders on itself and no body, while b's sit on two children under one
    // body. They are 20 apart, so the two groups never meet.
    r.sphere(a, 1.0f, true);
    r.box(a);
    r.probe(a, "a");
    auto& b = r.object("b", Vec3(20.0f, 0.0f, 0.0f));
    r.body(b, 1.0f, false, false);
    r.probe(b, "b");
    r.sphere(r.object("b-trigger", Vec3(20.0f, 0.0f, 0.0f), &b), 1.0f, true);
    r.box(r.object("b-solid", Vec3(20.0f, 0.0f, 0.0f), &b));
    r.step(3);
    EXPECT_TRUE(r.journal.empty());
}

TEST(Triggers, OnlyActiveAndEnabledComponentsGetTriggerSteps) {
    TriggerRig r;
    r.zoneProbe->setEnabled(false);
    // A second probe on the same object shows that disabling one component silences that component
    // alone.
    r.probe(*r.zone, "zone-2");
    r.moveIn();
    r.step();
    EXPECT_EQ(r.journal, (Journal{"zone-2:enter:mover", "mover:enter:zone"}));
}

TEST(Triggers, AThrowingTriggerStepIsLoggedAndTheOtherSideStillHearsOfIt) {
    TriggerRig r;
    r.zoneProbe->throwOnEnter = true;
    r.moveIn();
    r.step();
    // The zone's entry is present although its probe throws, and the mover's call still follows.
    EXPECT_EQ(r.journal, (Journal{"zone:enter:mover", "mover:enter:zone"}));
    EXPECT_TRUE(r.w.log().contains("PhysicsTriggerProbe (trigger enter step) on 'zone'"));
}

TEST(Triggers, ATriggerStepThatDeactivatesItsObjectEndsTheOverlapAfterTheEnter) {
    TriggerRig r;
    r.zoneProbe->deactivateOnEnter = true;
    r.moveIn();
    r.step();
    // Both enters are delivered before the exit. The zone is inactive by then, so only the mover
    // hears it.
    EXPECT_EQ(r.journal, (Journal{"zone:enter:mover", "mover:enter:zone", "mover:exit:zone"}));
    r.journal.clear();
    r.step();
    EXPECT_TRUE(r.journal.empty());
}

TEST(Triggers, AChangedRadiusTakesEffectAtTheNextStep) {
    TriggerRig r;
    // The box's near face is at x = 2.5, beyond a radius of 1 but within a radius of 3.
    r.mover->transform().setPosition(Vec3(3.0f, 0.0f, 0.0f));
    r.step();
    r.zoneCollider->radius = 3.0f;
    EXPECT_TRUE(r.journal.empty());
    r.step();
    EXPECT_EQ(r.journal, (Journal{"zone:enter:mover", "mover:enter:zone"}));
}

TEST(Triggers, ATriggerRidingADynamicBodyFollowsIt) {
    test::PhysicsRig r;
    auto& zone = r.object("zone", Vec3(0.0f));
    r.sphere(zone, 0.5f, true);
    r.probe(zone, "zone");
    auto& ball = r.object("ball", Vec3(0.0f, 5.0f, 0.0f));
    r.body(ball);
    r.sphere(r.object("sensor", Vec3(0.0f, 5.0f, 0.0f), &ball), 0.5f, true);
    r.step(40);  // about 2 m of fall: still above the zone
    EXPECT_TRUE(r.journal.empty());
    // Two spheres of radius 0.5 touch once the centres are 1 apart, after a fall of 4 m. Fall
    // grows with the square of time, so 60 steps cover about 2.25 times the distance of 40,
    // roughly 4.5 m or more.
    r.step(20);
    ASSERT_FALSE(r.journal.empty());
    // Only the first entry is compared, since the number of stays that follow depends on the exact
    // step of contact.
    EXPECT_EQ(r.journal.front(), "zone:enter:sensor");
}

}  // namespace
