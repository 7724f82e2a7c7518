/*
 * Checks the world bounds of colliders, the fields that the component registry offers for physics
 * components, and how a collider leaves and rejoins the physics world. The bounds test sets up one
 * object per case, lets the case attach its collider and compares the result with corners worked
 * out by hand. The last test uses the collider count and a ray to tell whether the collider is
 * there.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::Vec3;

TEST(Collider, WorldBoundsFollowPositionRotationScaleAndCenter) {
    struct Case {
        const char* what;
        // Attaches the case's collider to an object whose position, rotation and scale are already
        // set.
        std::function<engine::Collider&(test::PhysicsRig&, engine::GameObject&)> make;
        Vec3 position;
        Vec3 eulerDegrees;
        Vec3 scale;
        Vec3 min;
        Vec3 max;
    };
    // A square of side 2 turned by 45 degrees reaches half its diagonal, the root of 2, along X
    // and Z.
    const float s2 = std::sqrt(2.0f);
    // A sphere stays round under uneven scale, so radius 1 scaled by (1, 3, 2) reaches 3 on each
    // axis. A capsule's height includes its caps: height 3 reaches 1.5 from the centre, while
    // height 1 with radius 1 leaves just the sphere.
    const Case cases[] = {
        {"box", [](auto& r, auto& o) -> engine::Collider& { return r.box(o, Vec3(2, 4, 6)); },
         Vec3(1, 2, 3), Vec3(0), Vec3(1), Vec3(0, 0, 0), Vec3(2, 4, 6)},
        {"box turned 45° about Y",
         [](auto& r, auto& o) -> engine::Collider& { return r.box(o, Vec3(2)); }, Vec3(0),
         Vec3(0, 45, 0), Vec3(1), Vec3(-s2, -1, -s2), Vec3(s2, 1, s2)},
        {"box centre turned with the object",
         [](auto& r, auto& o) -> engine::Collider& {
             auto& c = r.box(o, Vec3(1));
             // The centre is in the object's own space: a turn of 90 degrees about Y takes it to
             // (0, 0, -2), so the unit box spans z from -2.5 to -1.5.
             c.center = Vec3(2, 0, 0);
             return c;
         },
         Vec3(0), Vec3(0, 90, 0), Vec3(1), Vec3(-0.5f, -0.5f, -2.5f), Vec3(0.5f, 0.5f, -1.5f)},
        {"sphere takes the largest scale",
         [](auto& r, auto& o) -> engine::Collider& { return r.sphere(o, 1.0f); }, Vec3(0), Vec3(0),
         Vec3(1, 3, 2), Vec3(-3), Vec3(3)},
        {"capsule lying along X",
         [](auto& r, auto& o) -> engine::Collider& { return r.capsule(o, 0.5f, 3.0f); }, Vec3(0),
         Vec3(0, 0, 90), Vec3(1), Vec3(-1.5f, -0.5f, -0.5f), Vec3(1.5f, 0.5f, 0.5f)},
        {"capsule shorter than its width is a sphere",
         [](auto& r, auto& o) -> engine::Collider& { return r.capsule(o, 1.0f, 1.0f); }, Vec3(0),
         Vec3(0), Vec3(1), Vec3(-1), Vec3(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PhysicsRig r;
        auto& o = r.object("o", c.position);
        o.transform().setRotation(engine::fromEulerDegrees(c.eulerDegrees));
        o.transform().setLocalScale(c.scale);
        const engine::Bounds bounds = c.make(r, o).worldBounds();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(bounds.min[axis], c.min[axis], 1e-4f) << "axis " << axis;
            EXPECT_NEAR(bounds.max[axis], c.max[axis], 1e-4f) << "axis " << axis;
        }
    }
}

TEST(Collider, ScenesCanSetEveryPhysicsField) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"BoxCollider", {"isTrigger", "center", "navArea", "size"}},
        {"SphereCollider", {"isTrigger", "center", "navArea", "radius"}},
        {"CapsuleCollider", {"isTrigger", "center", "navArea", "radius", "height"}},
        {"RigidBody",
         {"mass", "isKinematic", "useGravity", "freezeRotation", "drag", "angularDrag",
          "rollingFriction"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const engine::ComponentType* type = engine::ComponentRegistry::instance().find(c.type);
        ASSERT_NE(type, nullptr);
        // The count catches a registered field that is missing from this table, and the loop below
        // one that was renamed or removed.
        EXPECT_EQ(type->fields.size(), c.fields.size());
        for (const char* field : c.fields) {
            EXPECT_NE(type->field(field), nullptr) << field;
        }
    }
}

TEST(Collider, ADisabledColliderIsNotInTheWorldAndComesBackWhenEnabled) {
    test::PhysicsRig r;
    // Stands at z = 5, in the way of the ray cast from the origin along +Z.
    auto& c = r.box(r.object("wall", Vec3(0, 0, 5)));
    EXPECT_EQ(r.physics().colliderCount(), 1u);
    c.setEnabled(false);
    // Read with no step in between: disabling must take effect at once, and so must enabling
    // below.
    EXPECT_EQ(r.physics().colliderCount(), 0u);
    EXPECT_FALSE(r.physics().raycast(Vec3(0), Vec3(0, 0, 1)));
    c.setEnabled(true);
    EXPECT_TRUE(r.physics().raycast(Vec3(0), Vec3(0, 0, 1)));
    r.w.world.destroy(c);
    // Unlike the switches above, destroying is given a step before the world is asked again.
    r.step();
    EXPECT_EQ(r.physics().colliderCount(), 0u);
    EXPECT_FALSE(r.physics().raycast(Vec3(0), Vec3(0, 0, 1)));
}

}  // namespace
