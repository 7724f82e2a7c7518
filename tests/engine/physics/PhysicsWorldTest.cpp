/*
 * Checks what raycasts and sphere overlaps report: which collider, in what order, at which point,
 * distance and normal, and with which transform. The tests place colliders through the rig, query
 * the physics world and compare with values worked out by hand from the shapes' sizes. Several
 * also pin down when a change becomes visible: activation shows at once, while a moved transform,
 * a new layer or a new radius waits for the next step, and a moved transform can also be brought
 * in by an explicit sync. Two fixtures supply shared scenes, a row of boxes and a ring of spheres;
 * the other tests build their own.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::kAllLayers;
using engine::layerMask;
using engine::QueryTriggers;
using engine::Vec3;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
const Vec3 kPlusX{1.0f, 0.0f, 0.0f};

// The tolerance applies per component, and the checks are non-fatal, so one call can report x, y
// and z together.
void expectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PhysicsQueries : public test::PhysicsFixture {};

// Unit boxes on the +X axis at x = 3, 6 and 9, named "b3", "b6", "b9".
class RayLine : public test::PhysicsFixture {
  protected:
    void SetUp() override {
        // Created out of order on purpose of the ordering tests: a nearest-first result cannot be
        // just the order of creation. Each box's layer equals its x, so layerMask(6) selects b6.
        // No step is run here, so tests that query straight away also need new colliders to be
        // visible with their layers before the first step.
        for (int x : {9, 3, 6}) {
            auto& o = object("b" + std::to_string(x), Vec3(static_cast<float>(x), 0.0f, 0.0f));
            box(o);
            o.setLayer(x);
        }
    }
    std::string hitName(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                        engine::LayerMask mask = kAllLayers) {
        auto hit = physics().raycast(origin, direction, maxDistance, mask);
        // A miss becomes the text "none", which no box in this fixture is called, so hits and
        // misses compare in one expectation.
        return hit ? hit->collider->gameObject().name() : "none";
    }
};

TEST_F(RayLine, RaycastReturnsTheClosestHitAndRaycastAllEveryHitNearestFirst) {
    auto hit = physics().raycast(Vec3(0.0f), kPlusX);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "b3");
    // The box at x = 3 has half size 0.5, so its near face is at 3 - 0.5 = 2.5.
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
    expectNear(hit->point, Vec3(2.5f, 0.0f, 0.0f));
    expectNear(hit->normal, Vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(hit->transform, &hit->collider->transform());

    auto all = physics().raycastAll(Vec3(0.0f), kPlusX);
    ASSERT_EQ(all.size(), 3u);
    const char* names[] = {"b3", "b6", "b9"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].collider->gameObject().name(), names[i]);
        // Near faces lie at 2.5, 5.5 and 8.5, three metres apart.
        EXPECT_NEAR(all[i].distance, 2.5f + 3.0f * static_cast<float>(i), 1e-4f);
    }

    // Seen from x = 12 the order flips: b9's face at 9.5 is now the nearest, so the sort must
    // follow the ray and not the X coordinate.
    auto backwards = physics().raycastAll(Vec3(12.0f, 0.0f, 0.0f), -kPlusX);
    ASSERT_EQ(backwards.size(), 3u);
    EXPECT_EQ(backwards.front().collider->gameObject().name(), "b9");
}

TEST_F(PhysicsQueries, RaycastAllOrdersByHitDistanceNotByBounds) {
    // A plank across the ray at 45°: its bounds begin at x ≈ 3, but the ray meets it at x ≈ 10,
    // beyond a small box at x = 6.
    auto& plank = object("plank", Vec3(10.0f, 0.0f, 0.0f));
    plank.transform().setRotation(engine::fromEulerDegrees(Vec3(0.0f, 45.0f, 0.0f)));
    // Turned by 45°, the plank's half extent along X is (10 + 0.1) × 0.707 ≈ 7.14, so its bounds
    // start at about 2.86. The ray meets its face at 10 - 0.1 × 1.414 ≈ 9.86, behind the crate's
    // face at 5.5. Ordering by bounds would put the plank first.
    box(plank, Vec3(20.0f, 1.0f, 0.2f));
    box(object("crate", Vec3(6.0f, 0.0f, 0.0f)));
    auto all = physics().raycastAll(Vec3(0.0f), kPlusX);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->gameObject().name(), "crate");
    EXPECT_EQ(all[1].collider->gameObject().name(), "plank");
    EXPECT_EQ(physics().raycast(Vec3(0.0f), kPlusX)->collider->gameObject().name(), "crate");
}

TEST_F(RayLine, MaxDistanceLimitsTheRay) {
    struct Case {
        float maxDistance;
        const char* closest;
        std::size_t all;
    };
    // With near faces at 2.5, 5.5 and 8.5, a ray of 2.0 stops short of b3, 2.6 just enters it, and
    // 6.0 reaches b3 and b6 but not b9. Infinity must work as a length too, since it is the
    // default in hitName.
    const Case cases[] = {
        {2.0f, "none", 0},  {2.6f, "b3", 1},      {6.0f, "b3", 2},
        {1000.0f, "b3", 3}, {kInfinity, "b3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, c.maxDistance), c.closest);
        EXPECT_EQ(physics().raycastAll(Vec3(0.0f), kPlusX, c.maxDistance).size(), c.all);
    }
}

TEST_F(RayLine, TheLayerMaskPicksTheLayersARayCanHit) {
    struct Case {
        engine::LayerMask mask;
        const char* closest;
    };
    // With two layers in the mask the nearer box still wins, whichever layer is named first.
    // Nothing in the row is on layer 0, and an empty mask matches nothing.
    const Case cases[] = {
        {kAllLayers, "b3"},
        {layerMask(6), "b6"},
        {layerMask(9) | layerMask(6), "b6"},
        {layerMask(9), "b9"},
        {kAllLayers & ~layerMask(3), "b6"},
        {layerMask(0), "none"},
        {0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, kInfinity, c.mask), c.closest);
    }
    // The b6 box between the two is left out by the mask and does not block the ray on its way to
    // b9.
    EXPECT_EQ(
        physics().raycastAll(Vec3(0.0f), kPlusX, kInfinity, layerMask(3) | layerMask(9)).size(),
        2u);
}

TEST_F(RayLine, ALayerChangeTakesEffectAtTheNextStep) {
    step();
    world().find("b3")->setLayer(31);
    // The query still filters by the layer b3 had at the last step, which was 3, so a mask of 31
    // alone finds nothing yet.
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, kInfinity, layerMask(31)), "none");
    step();
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, kInfinity, layerMask(31)), "b3");
}

TEST(PhysicsQueriesInside, ARayStartingInsideAColliderDoesNotHitIt) {
    struct Case {
        const char* shape;
        std::function<void(test::PhysicsRig&, engine::GameObject&)> make;
    };
    // Every shape here reaches 1 m from its centre along X (box 2 / 2, radius 1), so the origins
    // at x = ±0.9 used below are just inside it. The wall's near face is at 4.5, well outside.
    const Case cases[] = {
        {"box", [](test::PhysicsRig& r, engine::GameObject& o) { r.box(o, Vec3(2.0f)); }},
        {"sphere", [](test::PhysicsRig& r, engine::GameObject& o) { r.sphere(o, 1.0f); }},
        {"capsule", [](test::PhysicsRig& r, engine::GameObject& o) { r.capsule(o, 1.0f, 4.0f); }},
        {"compound child",
         [](test::PhysicsRig& r, engine::GameObject& o) {
             // The body on the parent takes in the child's sphere, so this case tests a collider
             // that belongs to a body rather than one standing alone.
             r.body(o, 1.0f, true);
             r.sphere(r.object("part", Vec3(0.0f), &o), 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        test::PhysicsRig r;
        c.make(r, r.object("around", Vec3(0.0f)));
        r.box(r.object("wall", Vec3(5.0f, 0.0f, 0.0f)));
        // From the centre and from just inside the surface, outwards and across.
        for (Vec3 origin : {Vec3(0.0f), Vec3(0.9f, 0.0f, 0.0f), Vec3(-0.9f, 0.0f, 0.0f)}) {
            auto hit = r.physics().raycast(origin, kPlusX);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->collider->gameObject().name(), "wall");
            // A count of one means the surrounding shape is not reported either where the ray
            // leaves it through the far side.
            EXPECT_EQ(r.physics().raycastAll(origin, kPlusX).size(), 1u);
        }
        // Proves that the surrounding shape is really there: without this check the test would
        // also pass if the shape had never entered the world. The name is compared with "wall"
        // because the compound case reports "part", not "around".
        auto fromOutside = r.physics().raycast(Vec3(-3.0f, 0.0f, 0.0f), kPlusX);
        ASSERT_TRUE(fromOutside);
        EXPECT_NE(fromOutside->collider->gameObject().name(), "wall");
    }
}

TEST_F(RayLine, DegenerateRaysHitNothing) {
    EXPECT_EQ(hitName(Vec3(0.0f), Vec3(0.0f)), "none");
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, 0.0f), "none");
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX, -1.0f), "none");
    // This ray is well formed and simply misses, as the nearest box begins at x = 2.5. The others
    // have no direction, no length, a negative length or a NaN component.
    EXPECT_EQ(hitName(Vec3(0.0f), Vec3(0.0f, 1.0f, 0.0f)), "none");
    EXPECT_EQ(hitName(Vec3(0.0f), Vec3(std::nanf(""), 0.0f, 0.0f)), "none");
}

TEST_F(RayLine, DeactivatedCollidersLeaveTheWorldAndComeBack) {
    world().find("b3")->setActive(false);
    // No step runs between the switch and the query: deactivating takes the collider out at once,
    // unlike a move, which waits for a step. Reactivating below behaves the same way.
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b6");
    EXPECT_EQ(physics().colliderCount(), 2u);
    auto& all = world().objects();
    auto it = std::find_if(all.begin(), all.end(), [](auto& o) { return o && o->name() == "b3"; });
    (*it)->setActive(true);
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b3");
}

TEST_F(RayLine, AMovedStaticColliderIsSeenAfterTheNextStepOrASync) {
    engine::GameObject& b3 = *world().find("b3");
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b3");
    b3.transform().setPosition(Vec3(3.0f, 5.0f, 0.0f));
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b3") << "queries see the last step";
    step();
    // At y = 5 the box spans 4.5 to 5.5, so the ray along y = 0 passes under it and goes on to b6.
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b6");
    b3.transform().setPosition(Vec3(3.0f, 0.0f, 0.0f));
    // Brings the new transform into the physics world without advancing the simulation.
    physics().syncTransforms();
    EXPECT_EQ(hitName(Vec3(0.0f), kPlusX), "b3");
}

TEST_F(PhysicsQueries, QueriesIgnoreTriggersUnlessAsked) {
    box(object("trigger", Vec3(3.0f, 0.0f, 0.0f)), Vec3(1.0f), true);
    box(object("wall", Vec3(6.0f, 0.0f, 0.0f)));
    auto ignoring = physics().raycast(Vec3(0.0f), kPlusX);
    ASSERT_TRUE(ignoring);
    EXPECT_EQ(ignoring->collider->gameObject().name(), "wall");
    auto hitting =
        physics().raycast(Vec3(0.0f), kPlusX, kInfinity, kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(hitting);
    EXPECT_EQ(hitting->collider->gameObject().name(), "trigger");

    std::array<engine::Collider*, 4> buffer{};
    // The sphere reaches x = 3.5 at most and the wall starts at 5.5, so the trigger is the one
    // collider that could be counted. Overlaps leave triggers out by default, as raycasts do.
    EXPECT_EQ(physics().overlapSphere(Vec3(3.0f, 0.0f, 0.0f), 0.5f, buffer), 0);
    EXPECT_EQ(physics().overlapSphere(Vec3(3.0f, 0.0f, 0.0f), 0.5f, buffer, kAllLayers,
                                      QueryTriggers::Collide),
              1);
}

// The reported transform is that of the nearest body at or above the collider. The hat sits two
// levels below the player with no body in between, so it reports the player; the pet has its own
// body and reports itself.
TEST_F(PhysicsQueries, AHitOnAChildColliderReportsTheRigidBodysTransform) {
    auto& player = object("player", Vec3(0.0f, 0.0f, 5.0f));
    auto& playerBody = body(player, 1.0f, true);
    auto& head = object("head", Vec3(0.0f, 1.0f, 5.0f), &player);
    auto& hat = object("hat", Vec3(0.0f, 1.6f, 5.0f), &head);
    sphere(head, 0.3f);
    box(hat, Vec3(0.4f, 0.2f, 0.4f));
    // A child with a body of its own is not part of the player's body.
    auto& pet = object("pet", Vec3(3.0f, 1.0f, 5.0f), &player);
    body(pet, 1.0f, true);
    sphere(pet, 0.3f);
    auto& lamp = object("lamp", Vec3(-3.0f, 1.0f, 5.0f));
    sphere(object("bulb", Vec3(-3.0f, 1.0f, 5.0f), &lamp), 0.3f);

    struct Case {
        Vec3 origin;
        const char* collider;
        // Null stands for the collider's own transform, expected where no body is found above it:
        // the bulb reports itself and not its parent, the lamp.
        engine::Transform* transform;
    };
    const Case cases[] = {
        {Vec3(0.0f, 1.0f, 0.0f), "head", &player.transform()},
        {Vec3(0.0f, 1.6f, 0.0f), "hat", &player.transform()},
        {Vec3(3.0f, 1.0f, 0.0f), "pet", &pet.transform()},
        {Vec3(-3.0f, 1.0f, 0.0f), "bulb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collider);
        auto hit = physics().raycast(c.origin, Vec3(0.0f, 0.0f, 1.0f));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name(), c.collider);
        EXPECT_EQ(hit->transform, c.transform ? c.transform : &hit->collider->transform());
    }
    EXPECT_EQ(world().find("head")->getComponent<engine::Collider>()->attachedRigidBody(),
              &playerBody);
}

TEST_F(PhysicsQueries, SurfaceNormalsAndPointsAreExact) {
    sphere(object("ball", Vec3(0.0f)), 1.0f);
    // The height includes the rounded caps: 3 / 2 puts the top at y = 1.5, and the straight side
    // covers y from -1 to 1.
    capsule(object("pill", Vec3(10.0f, 0.0f, 0.0f)), 0.5f, 3.0f);
    auto& crate = object("crate", Vec3(20.0f, 0.0f, 0.0f));
    crate.transform().setRotation(engine::fromEulerDegrees(Vec3(0.0f, 45.0f, 0.0f)));
    box(crate, Vec3(2.0f));

    struct Case {
        const char* what;
        Vec3 origin;
        Vec3 direction;
        Vec3 point;
        Vec3 normal;
    };
    // Sine and cosine of 45°, about 0.707, so (s, 0, s) is a unit vector pointing straight at a
    // face of the turned crate. That face is 1 m from the centre, so a ray starting 5 m away
    // travels 4 m.
    const float s = std::sqrt(0.5f);
    // For the off-centre sphere, x = -√(1 - 0.6²) = -0.8. With radius 1 and the centre at the
    // origin, the point and the normal are the same vector.
    const Case cases[] = {
        {"sphere off centre", Vec3(-5.0f, 0.6f, 0.0f), kPlusX, Vec3(-0.8f, 0.6f, 0.0f),
         Vec3(-0.8f, 0.6f, 0.0f)},
        {"capsule side", Vec3(10.0f, 0.5f, -5.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(10.0f, 0.5f, -0.5f),
         Vec3(0.0f, 0.0f, -1.0f)},
        {"capsule cap", Vec3(10.0f, 5.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), Vec3(10.0f, 1.5f, 0.0f),
         Vec3(0.0f, 1.0f, 0.0f)},
        {"rotated box face", Vec3(20.0f - 5.0f * s, 0.0f, -5.0f * s), Vec3(s, 0.0f, s),
         Vec3(20.0f - s, 0.0f, -s), Vec3(-s, 0.0f, -s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = physics().raycast(c.origin, c.direction);
        ASSERT_TRUE(hit);
        expectNear(hit->point, c.point);
        expectNear(hit->normal, c.normal);
        EXPECT_NEAR(hit->distance, glm::length(c.point - c.origin), 1e-3f);
    }
}

TEST_F(PhysicsQueries, AChangedRadiusTakesEffectAtTheNextStep) {
    auto& ball = sphere(object("ball", Vec3(5.0f, 0.0f, 0.0f)), 0.5f);
    step();
    // A plain field write, with no call that could announce it. The query right after still sees
    // the old surface at 5 - 0.5 = 4.5; the step moves it to 5 - 2 = 3.
    ball.radius = 2.0f;
    EXPECT_NEAR(physics().raycast(Vec3(0.0f), kPlusX)->distance, 4.5f, 1e-3f);
    step();
    EXPECT_NEAR(physics().raycast(Vec3(0.0f), kPlusX)->distance, 3.0f, 1e-3f);
}

TEST_F(PhysicsQueries, ShapesFollowTheObjectsScale) {
    auto& parent = object("parent", Vec3(0.0f));
    parent.transform().setLocalScale(Vec3(2.0f, 1.0f, 1.0f));
    // The position is in world space, so the child stands at x = 10 and not at 20, although its
    // parent is already scaled by 2.
    auto& wide = object("wide", Vec3(10.0f, 0.0f, 0.0f), &parent);
    wide.transform().setLocalScale(Vec3(2.0f, 1.0f, 1.0f));
    auto& c = box(wide);
    c.center = Vec3(0.5f, 0.0f, 0.0f);
    step();
    // World scale 4 along X: the box spans 10 + 4 × (0.5 ± 0.5) = 10 .. 14.
    auto hit = physics().raycast(Vec3(0.0f), kPlusX);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-3f);
    // From x = 20 back to the far face at 14 leaves 6, which shows that the scale moves the center
    // offset as well as the size.
    EXPECT_NEAR(physics().raycast(Vec3(20.0f, 0.0f, 0.0f), -kPlusX)->distance, 6.0f, 1e-3f);
    const engine::Bounds bounds = c.worldBounds();
    expectNear(bounds.min, Vec3(10.0f, -0.5f, -0.5f));
    expectNear(bounds.max, Vec3(14.0f, 0.5f, 0.5f));
}

// A ring of ten unit spheres of radius 0.5 at distance 3 from the origin, on layers 0..9.
class OverlapRing : public test::PhysicsFixture {
  protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            // Steps of 36°, so neighbours are 2 × 3 × sin 18° ≈ 1.85 apart and do not touch. The
            // outermost points are 3.5 from the origin, inside the query radius of 4 used by the
            // tests.
            const float a = static_cast<float>(i) * 0.2f * 3.14159265f;
            auto& o =
                object("s" + std::to_string(i), Vec3(3.0f * std::cos(a), 0.0f, 3.0f * std::sin(a)));
            sphere(o);
            o.setLayer(i);
        }
    }
};

TEST_F(OverlapRing, TheBufferCapsTheCountAndIsNeverOverrun) {
    auto& far = sphere(object("far", Vec3(100.0f, 0.0f, 0.0f)));
    engine::Collider* const untouched = &far;  // cannot be a result: it is far away
    for (std::size_t capacity : {0u, 1u, 4u, 10u, 16u}) {
        SCOPED_TRACE(capacity);
        // Larger than the largest span handed out, 16, so a write past the span lands in a slot
        // the test can inspect.
        std::array<engine::Collider*, 20> buffer;
        buffer.fill(untouched);
        const int count = physics().overlapSphere(
            Vec3(0.0f), 4.0f, std::span<engine::Collider*>(buffer.data(), capacity));
        // Capacities 0, 1 and 4 are filled completely, while 10 and 16 both give 10. Which spheres
        // are kept when the buffer is too small is left open.
        EXPECT_EQ(count, static_cast<int>(std::min<std::size_t>(capacity, 10)));
        std::vector<engine::Collider*> found(buffer.begin(), buffer.begin() + count);
        std::sort(found.begin(), found.end());
        // std::unique detects only adjacent duplicates, hence the sort before it.
        EXPECT_EQ(std::unique(found.begin(), found.end()), found.end()) << "no collider twice";
        for (engine::Collider* c : found) {
            ASSERT_NE(c, untouched);
            EXPECT_EQ(c->gameObject().name()[0], 's');
        }
        // Covers the unused part of the span too: with capacity 16 and ten results, slots 10 to 19
        // must still hold the marker.
        EXPECT_TRUE(std::all_of(buffer.begin() + count, buffer.end(),
                                [&](engine::Collider* c) { return c == untouched; }));
    }
}

TEST_F(OverlapRing, TheLayerMaskPicksTheLayersAnOverlapFinds) {
    struct Case {
        engine::LayerMask mask;
        int expected;
    };
    const Case cases[] = {
        {kAllLayers, 10},
        {layerMask(0) | layerMask(1) | layerMask(9), 3},
        {layerMask(10), 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::array<engine::Collider*, 16> buffer{};
        const int count = physics().overlapSphere(Vec3(0.0f), 4.0f, buffer, c.mask);
        EXPECT_EQ(count, c.expected);
        for (int i = 0; i < count; ++i) {
            // The count alone could be right with the wrong spheres, so each result's layer is
            // checked against the mask as well.
            EXPECT_NE(layerMask(buffer[i]->gameObject().layer()) & c.mask, 0u);
        }
    }
}

TEST_F(PhysicsQueries, OverlapsAreExactNotJustBounds) {
    auto& diamond = object("diamond", Vec3(0.0f));
    diamond.transform().setRotation(engine::fromEulerDegrees(Vec3(0.0f, 45.0f, 0.0f)));
    box(diamond, Vec3(2.0f));
    sphere(object("ball", Vec3(10.0f, 0.0f, 0.0f)), 1.0f);
    capsule(object("pill", Vec3(20.0f, 0.0f, 0.0f)), 0.5f, 3.0f);
    auto& child =
        object("carried", Vec3(30.0f, 0.0f, 0.0f), &object("carrier", Vec3(30.0f, 0.0f, 0.0f)));
    // The carrier's body takes in the child's box, so the last two cases test an overlap with a
    // collider carried by a body.
    body(*child.parent(), 1.0f, true);
    box(child);

    struct Case {
        const char* what;
        Vec3 center;
        float radius;
        bool touches;
    };
    const float d = std::sqrt(2.0f);  // the diamond's corner on +X
    // The misses lie inside a shape's bounds or close to them, yet clear of its surface. At (1.2,
    // 1.2) the diamond's face is 1.2 × 1.414 - 1 ≈ 0.70 away, more than the radius 0.2. For the
    // ball, offsets of 0.8 leave a gap of 0.13 and miss with radius 0.1, while 0.75 leaves 0.06
    // and touches.
    const Case cases[] = {
        {"box corner inside", Vec3(d + 0.1f, 0.0f, 0.0f), 0.2f, true},
        {"box bounds corner only", Vec3(1.2f, 0.0f, 1.2f), 0.2f, false},
        {"sphere just apart", Vec3(10.8f, 0.0f, 0.8f), 0.1f, false},
        {"sphere just touching", Vec3(10.75f, 0.0f, 0.75f), 0.1f, true},
        {"capsule cap bounds corner", Vec3(20.45f, 1.45f, 0.0f), 0.1f, false},
        {"capsule cap", Vec3(20.0f, 1.55f, 0.0f), 0.1f, true},
        {"capsule side", Vec3(20.55f, 0.9f, 0.0f), 0.1f, true},
        {"compound child", Vec3(30.55f, 0.0f, 0.0f), 0.1f, true},
        {"compound child bounds edge", Vec3(30.7f, 0.7f, 0.0f), 0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<engine::Collider*, 4> buffer{};
        // The shapes stand 10 m apart, so a query touches one of them at most and the count is 1
        // or 0.
        EXPECT_EQ(physics().overlapSphere(c.center, c.radius, buffer), c.touches ? 1 : 0);
    }
}

}  // namespace
