#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;

// A 20 × 1 × 20 ground box whose top face is at y = 0.
engine::GameObject& ground(test::PhysicsRig& r) {
    auto& g = r.object("ground", Vec3(0.0f, -0.5f, 0.0f));
    r.box(g, Vec3(20.0f, 1.0f, 20.0f));
    return g;
}

float angleBetweenDegrees(engine::Quat a, engine::Quat b) {
    return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

TEST(RigidBody, AFallingBodyLandsOnABoxAndRestsOnIt) {
    struct Case {
        const char* shape;
        float restingHeight;
    };
    const Case cases[] = {{"sphere", 0.5f}, {"box", 0.5f}, {"capsule", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        test::PhysicsRig r;
        ground(r);
        auto& faller = r.object("faller", Vec3(0.0f, 4.0f, 0.0f));
        auto& body = r.body(faller);
        body.freezeRotation = true;
        if (std::string(c.shape) == "sphere") {
            r.sphere(faller, 0.5f);
        } else if (std::string(c.shape) == "box") {
            r.box(faller);
        } else {
            r.capsule(faller, 0.5f, 2.0f);
        }
        r.step(10);
        EXPECT_LT(faller.transform().position().y, 4.0f) << "falls with gravity";
        EXPECT_LT(body.velocity().y, -1.0f);
        r.step(150);
        EXPECT_NEAR(faller.transform().position().y, c.restingHeight, 0.05f);
        EXPECT_NEAR(glm::length(body.velocity()), 0.0f, 0.05f);
    }
}

// Bullet keeps a few hundred contacts in its pools and takes the rest from the heap: a scene
// with more of them at once (a pile of bodies on the floor, all inside one trigger zone) must
// lose none, also when the whole pile leaves the world and joins it again.
TEST(RigidBody, EveryContactOfACrowdedSceneHoldsBeyondBulletsPools) {
    test::PhysicsRig r;
    auto& floor = r.object("floor", Vec3(0.0f, -0.5f, 0.0f));
    r.box(floor, Vec3(80.0f, 1.0f, 80.0f));
    auto& zone = r.object("zone", Vec3(0.0f, 1.0f, 0.0f));
    r.box(zone, Vec3(80.0f, 2.0f, 80.0f), true);
    r.probe(zone, "zone");
    constexpr int kSide = 33;
    std::vector<engine::GameObject*> balls;
    std::vector<Vec3> starts;
    for (int i = 0; i < kSide * kSide; ++i) {
        starts.emplace_back(2.0f * static_cast<float>(i % kSide - kSide / 2), 1.5f,
                            2.0f * static_cast<float>(i / kSide - kSide / 2));
        auto& ball = r.object("ball" + std::to_string(i), starts.back());
        r.sphere(ball, 0.5f);
        r.body(ball).freezeRotation = true;
        balls.push_back(&ball);
    }
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        if (round == 2) {
            for (engine::GameObject* ball : balls) {
                ball->setActive(false);
            }
            r.step();
            for (std::size_t i = 0; i < balls.size(); ++i) {
                balls[i]->transform().setPosition(starts[i]);
                balls[i]->setActive(true);
            }
        }
        r.step(60);
        std::size_t entered = 0;
        for (const std::string& line : r.journal) {
            entered += line.find(":enter:ball") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(entered, round * balls.size()) << "each ball entered the zone once a round";
        for (const engine::GameObject* ball : balls) {
            SCOPED_TRACE(ball->name());
            EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f) << "rests on the floor";
        }
    }
}

TEST(RigidBody, AddForceIsAForceAppliedOverOneStepNotAnImpulse) {
    test::PhysicsRig r;
    auto& o = r.object("pushed", Vec3(0.0f));
    r.sphere(o);
    auto& body = r.body(o, 2.0f, false, false);
    r.step();
    body.addForce(Vec3(10.0f, 0.0f, 0.0f));
    r.step();
    // Δv = F / m × dt = 10 / 2 × 0.02
    EXPECT_NEAR(body.velocity().x, 0.1f, 1e-5f);
    r.step();
    EXPECT_NEAR(body.velocity().x, 0.1f, 1e-5f) << "the force is cleared after its step";

    body.addForce(Vec3(0.0f, 0.0f, 5.0f));
    body.addForce(Vec3(0.0f, 0.0f, 5.0f));
    r.step();
    EXPECT_NEAR(body.velocity().z, 0.1f, 1e-5f) << "forces added before one step add up";
}

TEST(RigidBody, SetVelocityMovesTheBodyAndTheObject) {
    test::PhysicsRig r;
    auto& o = r.object("thrown", Vec3(0.0f));
    auto& body = r.body(o, 1.0f, false, false);
    body.setVelocity(Vec3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(body.velocity(), Vec3(0.0f, 0.0f, 5.0f));
    r.step(50);
    EXPECT_NEAR(o.transform().position().z, 5.0f, 1e-3f);
}

TEST(RigidBody, GravityOnlyPullsBodiesThatUseIt) {
    for (bool gravity : {false, true}) {
        SCOPED_TRACE(gravity);
        test::PhysicsRig r;
        auto& o = r.object("body", Vec3(0.0f, 10.0f, 0.0f));
        r.sphere(o);
        r.body(o, 1.0f, false, gravity);
        r.step(50);
        // Bullet integrates velocity first, then position: after n steps of dt the fall is
        // g dt² n (n + 1) / 2.
        const float fall = 9.81f * 0.02f * 0.02f * 50.0f * 51.0f / 2.0f;
        EXPECT_NEAR(o.transform().position().y, gravity ? 10.0f - fall : 10.0f, 1e-3f);
    }
}

TEST(RigidBody, FreezeRotationKeepsATiltedBoxFromTurningWhenItLands) {
    for (bool freeze : {false, true}) {
        SCOPED_TRACE(freeze);
        test::PhysicsRig r;
        ground(r);
        auto& o = r.object("tilted", Vec3(0.0f, 2.0f, 0.0f));
        const engine::Quat tilt = engine::fromEulerDegrees(Vec3(0.0f, 0.0f, 30.0f));
        o.transform().setRotation(tilt);
        r.box(o);
        r.body(o).freezeRotation = freeze;
        r.step(150);
        const float turned = angleBetweenDegrees(tilt, o.transform().rotation());
        if (freeze) {
            EXPECT_LT(turned, 0.01f);
        } else {
            EXPECT_GT(turned, 20.0f) << "falls flat onto a face";
        }
    }
}

TEST(RigidBody, AKinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    test::PhysicsRig r;
    auto& platform = r.object("platform", Vec3(0.0f));
    r.box(platform, Vec3(4.0f, 1.0f, 4.0f));
    auto& kinematic = r.body(platform, 1.0f, true);
    auto& crate = r.object("crate", Vec3(0.0f, 1.0f, 0.0f));
    r.box(crate);
    r.body(crate);
    r.step(20);
    EXPECT_EQ(platform.transform().position(), Vec3(0.0f)) << "gravity leaves it alone";
    EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.05f);

    // Raise the platform 1 cm per step for a second.
    for (int i = 1; i <= 50; ++i) {
        platform.transform().setPosition(Vec3(0.0f, 0.01f * static_cast<float>(i), 0.0f));
        r.step();
        EXPECT_EQ(platform.transform().position().y, 0.01f * static_cast<float>(i))
            << "physics never writes a kinematic body's transform";
    }
    EXPECT_NEAR(kinematic.velocity().y, 0.5f, 1e-3f);
    EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.05f) << "carried up";
    r.step();
    EXPECT_EQ(kinematic.velocity(), Vec3(0.0f)) << "stopped, so no velocity";

    // Turn it 1 degree per step about +Y.
    for (int i = 1; i <= 5; ++i) {
        platform.transform().setRotation(
            engine::fromEulerDegrees(Vec3(0.0f, static_cast<float>(i), 0.0f)));
        r.step();
    }
    EXPECT_NEAR(kinematic.angularVelocity().y, glm::radians(1.0f) / 0.02f, 1e-3f);
    EXPECT_NEAR(glm::length(kinematic.velocity()), 0.0f, 1e-5f);
    r.step();
    EXPECT_EQ(kinematic.angularVelocity(), Vec3(0.0f));

    // A jump of the transform moves the collider there at the next step.
    platform.transform().setPosition(Vec3(50.0f, 0.0f, 0.0f));
    r.step();
    auto hit = r.physics().raycast(Vec3(50.0f, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "platform");
    EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
}

TEST(RigidBody, QueriesFindAKinematicBodyWhereItIsAfterEveryMove) {
    test::PhysicsRig r;
    auto& o = r.object("mover", Vec3(0.0f));
    r.box(o);  // 1 m cube
    r.body(o, 1.0f, true);
    r.step();
    const auto hitAt = [&](float x) {
        return r.physics().raycast(Vec3(x, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)).has_value();
    };
    // Moves of a few centimetres, as a walking character makes each step.
    for (int i = 1; i <= 20; ++i) {
        const float x = 0.03f * static_cast<float>(i);
        o.transform().setPosition(Vec3(x, 0.0f, 0.0f));
        r.step();
        SCOPED_TRACE(x);
        EXPECT_TRUE(hitAt(x + 0.49f));
        EXPECT_FALSE(hitAt(x + 0.51f));
        EXPECT_FALSE(hitAt(x - 0.51f));
        std::array<engine::Collider*, 2> found{};
        EXPECT_EQ(r.physics().overlapSphere(Vec3(x + 0.55f, 0.0f, 0.0f), 0.1f, found), 1);
        EXPECT_EQ(r.physics().overlapSphere(Vec3(x - 0.65f, 0.0f, 0.0f), 0.1f, found), 0);
    }
}

// A collider that has stood still for a while, on a kinematic body or on its own, under a
// parent: every change that leaves its own transform alone must still reach the queries.
TEST(RigidBody, AColliderStandingStillPicksUpChangesThatLeaveItsTransformAlone) {
    struct Change {
        const char* what;
        void (*apply)(engine::GameObject& rig, engine::GameObject& part, engine::SphereCollider&);
        float hitAt;         // x where a downward ray now finds it (it was at 0, radius 0.5)
        bool stillAtOrigin;  // whether the ray at x = 0 still finds it
    };
    const Change changes[] = {
        {"center", [](auto&, auto&, auto& c) { c.center = Vec3(3.0f, 0.0f, 0.0f); }, 3.0f, false},
        {"radius", [](auto&, auto&, auto& c) { c.radius = 2.0f; }, 1.8f, true},
        {"parent moved",
         [](auto& rig, auto&, auto&) { rig.transform().setPosition(Vec3(3.0f, 0.0f, 0.0f)); }, 3.0f,
         false},
        {"parent scaled",
         [](auto& rig, auto&, auto&) { rig.transform().setLocalScale(Vec3(4.0f)); }, 1.8f, true},
        {"layer", [](auto&, auto& part, auto&) { part.setLayer(5); }, -100.0f, false},
        {"trigger", [](auto&, auto&, auto& c) { c.isTrigger = true; }, -100.0f, false},
    };
    // With `joiner`, another body joins far away in the same frame as the change, so the step
    // that must pick the change up is also the first after the scene changed.
    for (bool joiner : {false, true}) {
        for (bool onBody : {true, false}) {
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(change.what) +
                             (onBody ? " (on a body)" : " (on its own)") +
                             (joiner ? ", another body joining" : ""));
                test::PhysicsRig r;
                auto& rig = r.object("rig", Vec3(0.0f));
                auto& part = r.object("part", Vec3(0.0f), &rig);
                auto& sphere = r.sphere(part, 0.5f);
                if (onBody) {
                    r.body(part, 1.0f, true);
                }
                r.step(5);
                const auto hitAt = [&](float x) {
                    // Layer 5 and triggers are left out, so that those changes hide the collider.
                    return r.physics()
                        .raycast(Vec3(x, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                                 std::numeric_limits<float>::infinity(),
                                 engine::kAllLayers & ~engine::layerMask(5))
                        .has_value();
                };
                ASSERT_TRUE(hitAt(0.0f));
                ASSERT_FALSE(hitAt(1.8f));
                change.apply(rig, part, sphere);
                if (joiner) {
                    auto& other = r.object("other", Vec3(50.0f, 0.0f, 0.0f));
                    r.sphere(other);
                    r.body(other, 1.0f, true);
                }
                r.step();
                EXPECT_EQ(hitAt(0.0f), change.stillAtOrigin);
                if (change.hitAt > -100.0f) {
                    EXPECT_TRUE(hitAt(change.hitAt));
                }
            }
        }
    }
}

// A kinematic body that has stood still for a while: settings changed on its fields (no setter
// is called) take effect at the next step, and so do velocity requests; queries find it where
// it is after each change, through kinematic, dynamic and kinematic again.
TEST(RigidBody, AStandingKinematicBodyPicksUpItsSettingsAndTurnsDynamicAndBack) {
    struct Change {
        const char* what;
        void (*apply)(engine::RigidBody&);
        Vec3 movedBy;  // over the 10 steps after the change (0.2 s)
        bool falls;
    };
    const Change changes[] = {
        {"turned dynamic", [](auto& b) { b.isKinematic = false; }, Vec3(0.0f), true},
        {"turned dynamic without gravity",
         [](auto& b) {
             b.isKinematic = false;
             b.useGravity = false;
         },
         Vec3(0.0f), false},
        {"turned dynamic with a velocity",
         [](auto& b) {
             b.isKinematic = false;
             b.useGravity = false;
             b.setVelocity(Vec3(5.0f, 0.0f, 0.0f));
         },
         Vec3(1.0f, 0.0f, 0.0f), false},
        {"a velocity while kinematic", [](auto& b) { b.setVelocity(Vec3(5.0f, 0.0f, 0.0f)); },
         Vec3(0.0f), false},
        {"a force while kinematic", [](auto& b) { b.addForce(Vec3(500.0f, 0.0f, 0.0f)); },
         Vec3(0.0f), false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        test::PhysicsRig r;
        auto& rig = r.object("rig", Vec3(0.0f));
        auto& part = r.object("part", Vec3(0.0f, 10.0f, 0.0f), &rig);
        r.sphere(part, 0.5f);
        auto& body = r.body(part, 1.0f, true);
        const auto hitAt = [&](Vec3 at) {
            auto hit = r.physics().raycast(at + Vec3(0.0f, 0.0f, -10.0f), Vec3(0.0f, 0.0f, 1.0f),
                                           std::numeric_limits<float>::infinity());
            return hit && hit->collider->gameObject().name() == "part";
        };
        r.step(5);
        ASSERT_TRUE(hitAt(Vec3(0.0f, 10.0f, 0.0f)));
        change.apply(body);
        r.step(10);
        const Vec3 at = part.transform().position();
        EXPECT_NEAR(at.x, change.movedBy.x, 1e-3f);
        if (change.falls) {
            EXPECT_LT(at.y, 9.9f);
        } else {
            EXPECT_NEAR(at.y, 10.0f, 1e-3f);
        }
        EXPECT_TRUE(hitAt(at));
        if (body.isKinematic) {
            // What a kinematic body was asked is dropped at its step, not kept for later.
            EXPECT_EQ(body.velocity(), Vec3(0.0f)) << "derived from its moves";
            body.isKinematic = false;
            body.useGravity = false;
            r.step(5);
            EXPECT_NEAR(glm::length(part.transform().position() - at), 0.0f, 1e-6f);
        }

        // Kinematic again, moved by its transform, then standing again.
        body.isKinematic = true;
        part.transform().setPosition(Vec3(-4.0f, 2.0f, 0.0f));
        r.step(5);
        EXPECT_TRUE(hitAt(Vec3(-4.0f, 2.0f, 0.0f)));
        EXPECT_FALSE(hitAt(at));
        EXPECT_EQ(body.velocity(), Vec3(0.0f)) << "standing still";
        EXPECT_NEAR(part.transform().position().y, 2.0f, 1e-6f) << "nothing moves it";
    }
}

TEST(RigidBody, ADynamicBodyPicksUpATransformMovedBySomeoneElse) {
    test::PhysicsRig r;
    auto& o = r.object("ball", Vec3(0.0f));
    r.sphere(o);
    auto& body = r.body(o, 1.0f, false, false);
    body.setVelocity(Vec3(1.0f, 0.0f, 0.0f));
    r.step(10);
    o.transform().setPosition(Vec3(0.0f, 0.0f, 30.0f));
    r.step(10);
    EXPECT_NEAR(o.transform().position().x, 0.2f, 1e-4f) << "keeps its velocity";
    EXPECT_NEAR(o.transform().position().z, 30.0f, 1e-4f);
}

TEST(RigidBody, ChildCollidersMoveWithTheBody) {
    test::PhysicsRig r;
    auto& o = r.object("body", Vec3(0.0f));
    auto& body = r.body(o, 1.0f, false, false);
    auto& arm = r.object("arm", Vec3(2.0f, 0.0f, 0.0f), &o);
    r.box(arm);
    body.setVelocity(Vec3(0.0f, 0.0f, 10.0f));
    r.step(50);
    EXPECT_NEAR(arm.transform().position().z, 10.0f, 1e-3f);
    auto hit = r.physics().raycast(Vec3(2.0f, 10.0f, 10.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "arm");
    EXPECT_EQ(hit->transform, &o.transform());
}

// Kinematic parts under a shared parent, as a crowd's hit parts hang: the parts of two rigs are
// made interleaved, so that siblings come both next to each other and apart in the step's order.
// Whatever moves (a root, a middle parent, one part, several at once), every part must be found
// where it is and nowhere else.
TEST(RigidBody, KinematicPartsFollowWhicheverOfTheirParentsMoved) {
    test::PhysicsRig r;
    std::array<engine::GameObject*, 2> roots{};
    std::array<engine::GameObject*, 2> middles{};
    for (int i = 0; i < 2; ++i) {
        roots[i] = &r.object("root", Vec3(10.0f * static_cast<float>(i), 0.0f, 0.0f));
        middles[i] = &r.object("middle", roots[i]->transform().position(), roots[i]);
    }
    struct Part {
        int rig;
        float x;
    };
    constexpr std::array<Part, 5> kParts{{{0, 0.0f}, {1, 0.0f}, {1, 1.0f}, {0, 1.0f}, {0, 2.0f}}};
    std::vector<engine::GameObject*> parts;
    std::vector<engine::Collider*> colliders;
    for (const Part& part : kParts) {
        auto& o = r.object("part", Vec3(0.0f), middles[part.rig]);
        o.transform().setLocalPosition(Vec3(part.x, 0.0f, 0.0f));
        colliders.push_back(&r.sphere(o, 0.2f));
        r.body(o, 1.0f, true);
        parts.push_back(&o);
    }
    r.step(2);

    struct Move {
        const char* what;
        std::function<void()> apply;
    };
    const engine::Quat quarterTurn = glm::angleAxis(glm::radians(90.0f), Vec3(0.0f, 1.0f, 0.0f));
    const std::vector<Move> moves{
        {"the first root", [&] { roots[0]->transform().setPosition(Vec3(0.0f, 0.0f, 3.0f)); }},
        {"the second root", [&] { roots[1]->transform().setPosition(Vec3(10.0f, 0.0f, 3.0f)); }},
        {"the second middle",
         [&] { middles[1]->transform().setLocalPosition(Vec3(0.0f, 0.0f, 2.0f)); }},
        {"the first root turning", [&] { roots[0]->transform().setRotation(quarterTurn); }},
        {"one part", [&] { parts[3]->transform().setLocalPosition(Vec3(1.0f, 0.0f, -2.0f)); }},
        {"a root and the other middle",
         [&] {
             roots[0]->transform().setPosition(Vec3(-4.0f, 0.0f, 0.0f));
             middles[1]->transform().setLocalPosition(Vec3(0.0f, 0.0f, -3.0f));
         }},
        {"nothing", [] {}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        std::vector<Vec3> before;
        for (const auto* part : parts) {
            before.push_back(part->transform().position());
        }
        move.apply();
        r.step();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            std::array<engine::Collider*, 4> found{};
            ASSERT_EQ(r.physics().overlapSphere(parts[i]->transform().position(), 0.05f, found), 1);
            EXPECT_EQ(found[0], colliders[i]);
            bool stillNear = false;
            for (const auto* other : parts) {
                stillNear |= glm::length(other->transform().position() - before[i]) < 0.5f;
            }
            if (!stillNear) {
                EXPECT_EQ(r.physics().overlapSphere(before[i], 0.05f, found), 0)
                    << "found where it was";
            }
        }
    }
}

// A hit part's collider sits on its body's own object, and the part walks every frame: a scale
// or center change made in the same frame as a move must still reach the shape and its pose.
TEST(RigidBody, AWalkingPartPicksUpScaleAndCenterChangesMadeAsItMoves) {
    test::PhysicsRig r;
    auto& root = r.object("root", Vec3(0.0f));
    auto& part = r.object("part", Vec3(0.0f, 1.0f, 0.0f), &root);
    auto& sphere = r.sphere(part, 0.2f);
    sphere.center = Vec3(0.5f, 0.0f, 0.0f);
    r.body(part, 1.0f, true);
    r.step(2);

    const engine::Quat halfTurn = glm::angleAxis(glm::radians(180.0f), Vec3(0.0f, 1.0f, 0.0f));
    struct Change {
        const char* what;
        Vec3 rootScale;
        engine::Quat rootRotation;
        Vec3 center;
    };
    const engine::Quat none{1.0f, 0.0f, 0.0f, 0.0f};
    const std::array<Change, 7> kChanges{{
        {"walking", Vec3(1.0f), none, Vec3(0.5f, 0.0f, 0.0f)},
        // The same scale sizes, so only the pose tells the mirror.
        {"mirrored", Vec3(-1.0f, 1.0f, 1.0f), none, Vec3(0.5f, 0.0f, 0.0f)},
        {"growing", Vec3(2.0f), none, Vec3(0.5f, 0.0f, 0.0f)},
        {"walking grown", Vec3(2.0f), none, Vec3(0.5f, 0.0f, 0.0f)},
        {"center moved", Vec3(1.0f), none, Vec3(0.0f, 0.0f, 0.5f)},
        {"turning", Vec3(1.0f), halfTurn, Vec3(0.0f, 0.0f, 0.5f)},
        {"shrinking while turned", Vec3(0.5f), halfTurn, Vec3(0.0f, 0.0f, 0.5f)},
    }};
    Vec3 at(0.0f);
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        at += Vec3(0.3f, 0.0f, 0.1f);
        root.transform().setPosition(at);
        root.transform().setRotation(change.rootRotation);
        root.transform().setLocalScale(change.rootScale);
        sphere.center = change.center;
        r.step();
        // The part sits 1 m above the root, in the root's scaled and turned frame.
        const Vec3 centre = at + change.rootRotation *
                                     (change.rootScale * (Vec3(0.0f, 1.0f, 0.0f) + change.center));
        const float radius = 0.2f * std::abs(change.rootScale.x);
        const auto hit =
            r.physics().raycast(centre + Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, &sphere);
        EXPECT_NEAR(hit->distance, 5.0f - radius, 1e-3f);
    }
}

TEST(RigidBody, AColliderMovedUnderABodyMovesWithItUntilMovedOut) {
    test::PhysicsRig r;
    auto& o = r.object("body", Vec3(0.0f));
    r.body(o, 1.0f, true);
    auto& arm = r.object("arm", Vec3(2.0f, 0.0f, 0.0f));
    r.box(arm);
    r.step();
    const auto hitAt = [&](float x) {
        return r.physics().raycast(Vec3(x, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    };
    ASSERT_TRUE(hitAt(2.0f));
    EXPECT_EQ(hitAt(2.0f)->transform, &arm.transform()) << "a static collider on its own";

    arm.setParent(&o);
    o.transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
    r.step();
    ASSERT_TRUE(hitAt(12.0f)) << "carried by the body it was moved under";
    EXPECT_EQ(hitAt(12.0f)->transform, &o.transform());
    EXPECT_FALSE(hitAt(2.0f));

    arm.setParent(nullptr);
    o.transform().setPosition(Vec3(20.0f, 0.0f, 0.0f));
    r.step();
    ASSERT_TRUE(hitAt(12.0f)) << "stays where it was moved out";
    EXPECT_EQ(hitAt(12.0f)->transform, &arm.transform());
}

// A body keeps track of the colliders it carries: one that was moved out and then destroyed, or
// disabled, must leave no trace in it, while the body goes on carrying the rest.
TEST(RigidBody, ABodyCarriesOnAfterCollidersMovedOutOfItAreGone) {
    test::PhysicsRig r;
    auto& o = r.object("body", Vec3(0.0f));
    auto& torso = r.sphere(o, 0.5f);
    r.body(o, 1.0f, true);
    auto& arm = r.object("arm", Vec3(2.0f, 0.0f, 0.0f), &o);
    r.box(arm);
    auto& leg = r.object("leg", Vec3(-2.0f, 0.0f, 0.0f), &o);
    auto& legBox = r.box(leg);
    r.step();
    const auto hitAt = [&](float x) {
        return r.physics().raycast(Vec3(x, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    };
    ASSERT_TRUE(hitAt(2.0f));
    EXPECT_EQ(hitAt(2.0f)->transform, &o.transform());

    arm.setParent(nullptr);
    leg.setParent(nullptr);
    r.step();
    r.world().destroy(arm);
    legBox.setEnabled(false);
    r.step();
    for (const float x : {10.0f, 20.0f}) {
        SCOPED_TRACE(x);
        o.transform().setPosition(Vec3(x, 0.0f, 0.0f));
        r.step();
        const auto hit = hitAt(x);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, &torso);
        EXPECT_FALSE(hitAt(x + 2.0f)) << "the arm left with its object";
        EXPECT_FALSE(hitAt(x - 2.0f)) << "the leg is switched off and was never carried again";
    }
    legBox.setEnabled(true);
    r.step();
    ASSERT_TRUE(hitAt(-2.0f)) << "the leg back where it was left";
    EXPECT_EQ(hitAt(-2.0f)->transform, &leg.transform());
}

// Colliders of one size share what the physics world makes of their shape: each must still be
// hit as itself, at its own size, while the others change size, switch off, go or move.
TEST(RigidBody, CollidersOfOneSizeStayTheirOwnWhileOthersChangeOrGo) {
    test::PhysicsRig r;
    auto& o = r.object("body", Vec3(0.0f));
    r.body(o, 1.0f, true);
    std::array<engine::SphereCollider*, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const float x = 2.0f * static_cast<float>(i) - 2.0f;
        parts[i] = &r.sphere(r.object("part", Vec3(x, 0.0f, 0.0f), &o), 0.3f);
    }
    auto& lamp = r.object("lamp", Vec3(6.0f, 0.0f, 0.0f));
    auto& bulb = r.sphere(lamp, 0.3f);
    r.step();

    struct Step {
        const char* what;
        std::function<void()> apply;
        float z;
        // By x = -2, 0, 2 and 6: the collider hit, and its radius.
        std::array<engine::Collider*, 4> hit;
        std::array<float, 4> radius;
    };
    const std::vector<Step> steps{
        {"all alike", [] {}, 0.0f, {parts[0], parts[1], parts[2], &bulb}, {0.3f, 0.3f, 0.3f, 0.3f}},
        {"the middle one grows",
         [&] { parts[1]->radius = 0.6f; },
         0.0f,
         {parts[0], parts[1], parts[2], &bulb},
         {0.3f, 0.6f, 0.3f, 0.3f}},
        {"the first one switched off",
         [&] { parts[0]->setEnabled(false); },
         0.0f,
         {nullptr, parts[1], parts[2], &bulb},
         {0.0f, 0.6f, 0.3f, 0.3f}},
        {"the lamp gone",
         [&] { r.world().destroy(lamp); },
         0.0f,
         {nullptr, parts[1], parts[2], nullptr},
         {0.0f, 0.6f, 0.3f, 0.0f}},
        {"the body moved",
         [&] { o.transform().setPosition(Vec3(0.0f, 0.0f, 1.0f)); },
         1.0f,
         {nullptr, parts[1], parts[2], nullptr},
         {0.0f, 0.6f, 0.3f, 0.0f}},
        {"the first one back, the middle one shrunk",
         [&] {
             parts[0]->setEnabled(true);
             parts[1]->radius = 0.3f;
         },
         1.0f,
         {parts[0], parts[1], parts[2], nullptr},
         {0.3f, 0.3f, 0.3f, 0.0f}},
    };
    constexpr std::array<float, 4> kXs{-2.0f, 0.0f, 2.0f, 6.0f};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        r.step();
        for (std::size_t i = 0; i < kXs.size(); ++i) {
            SCOPED_TRACE(kXs[i]);
            const auto hit =
                r.physics().raycast(Vec3(kXs[i], 10.0f, step.z), Vec3(0.0f, -1.0f, 0.0f));
            if (!step.hit[i]) {
                EXPECT_FALSE(hit);
                continue;
            }
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider, step.hit[i]);
            EXPECT_NEAR(hit->distance, 10.0f - step.radius[i], 1e-3f);
        }
    }
}

TEST(RigidBody, WithoutItsBodyAColliderStaysInTheWorldAsAStaticCollider) {
    test::PhysicsRig r;
    auto& o = r.object("body", Vec3(0.0f, 5.0f, 0.0f));
    auto& c = r.box(o);
    auto& body = r.body(o);
    r.step();
    EXPECT_EQ(c.attachedRigidBody(), &body);
    body.setEnabled(false);
    EXPECT_EQ(c.attachedRigidBody(), nullptr);
    const float y = o.transform().position().y;
    r.step(20);
    EXPECT_EQ(o.transform().position().y, y);
    auto hit = r.physics().raycast(Vec3(0.0f, 20.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->transform, &o.transform());
}

}  // namespace

TEST(RigidBodyDrag, DragSlowsALinearOrSpinningMotionByItsRatePerSecond) {
    struct Case {
        const char* what;
        float drag;
        float angularDrag;
    };
    // With no gravity and nothing touched, the speed after one second is e^(-drag) of the start.
    const Case cases[] = {{"none", 0.0f, 0.0f},
                          {"linear", 1.0f, 0.0f},
                          {"angular", 0.0f, 2.0f},
                          {"both", 0.5f, 0.5f},
                          {"negative counts as none", -3.0f, -3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PhysicsRig r;
        auto& ball = r.object("ball", Vec3(0.0f, 10.0f, 0.0f));
        auto& body = r.body(ball, 1.0f, false, false);
        r.sphere(ball, 0.5f);
        body.drag = c.drag;
        body.angularDrag = c.angularDrag;
        body.setVelocity(Vec3(4.0f, 0.0f, 0.0f));
        body.setAngularVelocity(Vec3(0.0f, 3.0f, 0.0f));
        r.step(50);
        EXPECT_NEAR(body.velocity().x, 4.0f * std::exp(-std::max(c.drag, 0.0f)), 0.02f);
        EXPECT_NEAR(body.angularVelocity().y, 3.0f * std::exp(-std::max(c.angularDrag, 0.0f)),
                    0.02f);
    }
}

TEST(RigidBodyDrag, RollingFrictionStopsABallRollingOnAFloorWhereWithoutItRollsOn) {
    struct Case {
        float rollingFriction;
        bool stops;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.rollingFriction);
        test::PhysicsRig r;
        ground(r);
        auto& ball = r.object("ball", Vec3(-8.0f, 0.15f, 0.0f));
        auto& body = r.body(ball);
        r.sphere(ball, 0.15f);
        body.rollingFriction = c.rollingFriction;
        body.setVelocity(Vec3(0.4f, 0.0f, 0.0f));
        body.setAngularVelocity(Vec3(0.0f, 0.0f, -0.4f / 0.15f));  // rolling, not sliding
        r.step(250);                                               // 5 s
        const float speed = glm::length(body.velocity());
        if (c.stops) {
            EXPECT_LT(speed, 0.01f);
            EXPECT_LT(ball.transform().position().x, -6.0f) << "it stopped within two metres";
        } else {
            EXPECT_GT(speed, 0.3f);
        }
        EXPECT_NEAR(ball.transform().position().y, 0.15f, 0.02f) << "on the floor";
    }
}

TEST(RigidBodyDrag, RollingFrictionBrakesACapsuleRollingAboutItsAxisButNotOneTippingOver) {
    // A capsule 1 m long of radius 0.2 (its centre at 0.2 when lying, at 0.5 standing).
    struct Case {
        const char* what;
        Vec3 tiltDegrees;
        Vec3 spin;
        float height;
    };
    const Case cases[] = {
        {"standing slightly tilted, it falls over", Vec3(0.0f, 0.0f, 10.0f), Vec3(0.0f), 0.5f},
        {"lying and rolling, it stops", Vec3(90.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 5.0f), 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PhysicsRig r;
        ground(r);
        auto& pill = r.object("pill", Vec3(0.0f, c.height + 0.01f, 0.0f));
        pill.transform().setRotation(engine::fromEulerDegrees(c.tiltDegrees));
        auto& body = r.body(pill);
        r.capsule(pill, 0.2f, 1.0f);
        body.rollingFriction = 0.2f;
        body.setAngularVelocity(c.spin);
        r.step(250);  // 5 s
        EXPECT_NEAR(pill.transform().position().y, 0.2f, 0.03f) << "lying on the floor";
        EXPECT_LT(glm::length(body.velocity()), 0.01f);
        EXPECT_LT(glm::length(body.angularVelocity()), 0.05f);
        const Vec3 at = pill.transform().position();
        EXPECT_LT(std::hypot(at.x, at.z), 3.0f) << "it did not roll away";
    }
}

// A collider moves between its body's compound (no collision object of its own) and standing on
// its own (a collision object, made once and kept) as its body comes and goes and as it turns
// into a trigger and back: after each change queries and triggers see it where it is, as what
// it is now.
TEST(RigidBody, AColliderChangingPlacesStaysVisibleToQueriesAndTriggers) {
    test::PhysicsRig r;
    auto& zone = r.object("zone", Vec3(5.0f, 0.0f, 0.0f));
    r.sphere(zone, 1.0f, true);
    r.probe(zone, "zone");
    auto& rig = r.object("rig", Vec3(0.0f));
    auto& part = r.object("part", Vec3(0.0f), &rig);
    auto& sphere = r.sphere(part, 0.5f);
    auto& body = r.body(part, 1.0f, true);
    const auto partAt = [&](float x) {
        auto hit = r.physics().raycast(Vec3(x, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f),
                                       std::numeric_limits<float>::infinity(), engine::kAllLayers,
                                       engine::QueryTriggers::Ignore);
        return hit && hit->collider == &sphere;
    };
    struct Step {
        const char* what;
        void (*apply)(engine::RigidBody&, engine::SphereCollider&, engine::GameObject& part);
        float at;           // where the ray must find it (or, as a trigger, must not)
        const char* event;  // the zone's journal line the step adds, or ""
    };
    const Step steps[] = {
        {"on its body", [](auto&, auto&, auto&) {}, 0.0f, ""},
        {"its body switched off, moved into the zone",
         [](auto& b, auto&, auto& p) {
             b.setEnabled(false);
             p.transform().setPosition(Vec3(5.0f, 0.0f, 0.0f));
         },
         5.0f, "zone:enter:part"},
        {"its body back, moved out",
         [](auto& b, auto&, auto& p) {
             b.setEnabled(true);
             p.transform().setPosition(Vec3(0.0f));
         },
         0.0f, "zone:exit:part"},
        {"a trigger riding its body", [](auto&, auto& c, auto&) { c.isTrigger = true; }, 0.0f, ""},
        {"solid again, moved into the zone",
         [](auto&, auto& c, auto& p) {
             c.isTrigger = false;
             p.transform().setPosition(Vec3(5.0f, 0.0f, 0.0f));
         },
         5.0f, "zone:enter:part"},
        {"its body switched off again, moved out",
         [](auto& b, auto&, auto& p) {
             b.setEnabled(false);
             p.transform().setPosition(Vec3(0.0f));
         },
         0.0f, "zone:exit:part"},
        {"standing alone, back in the zone",
         [](auto&, auto&, auto& p) { p.transform().setPosition(Vec3(5.0f, 0.0f, 0.0f)); }, 5.0f,
         "zone:enter:part"},
    };
    r.step();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        r.journal.clear();
        s.apply(body, sphere, part);
        r.step();
        EXPECT_EQ(partAt(s.at), !sphere.isTrigger);
        EXPECT_FALSE(partAt(s.at == 0.0f ? 5.0f : 0.0f));
        std::vector<std::string> events;
        for (const std::string& line : r.journal) {
            if (line.find(":stay:") == std::string::npos) {
                events.push_back(line);
            }
        }
        EXPECT_EQ(events,
                  (*s.event ? std::vector<std::string>{s.event} : std::vector<std::string>{}));
    }
}
