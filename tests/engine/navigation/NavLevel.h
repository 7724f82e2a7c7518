#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "tests/support/TestWorld.h"

namespace test {

/// A world with helpers that lay out floors, walls, agents and obstacles in a few lines. Floors
/// have their top at y = 0 unless said otherwise.
class NavScene {
  public:
    using Vec3 = engine::Vec3;

    engine::GameObject& box(const std::string& name, Vec3 center, Vec3 size, engine::NavArea area,
                            engine::Quat rotation = engine::Quat{1.0f, 0.0f, 0.0f, 0.0f}) {
        engine::GameObject& object = tw.object(name);
        object.transform().setPosition(center);
        object.transform().setRotation(rotation);
        auto& collider = object.addComponent<engine::BoxCollider>();
        collider.size = size;
        collider.navArea = area;
        return object;
    }
    /// A walkable floor of `width` (X) by `depth` (Z) centred on the origin.
    engine::GameObject& floor(float width = 20.0f, float depth = 20.0f) {
        return box("floor", {0.0f, -0.5f, 0.0f}, {width, 1.0f, depth}, engine::NavArea::Walkable);
    }
    /// A blocking wall two units high standing on the floor.
    engine::GameObject& wall(Vec3 centerOnFloor, Vec3 size) {
        return box("wall", centerOnFloor + Vec3{0.0f, size.y * 0.5f, 0.0f}, size,
                   engine::NavArea::Blocking);
    }
    engine::NavMeshAgent& agent(Vec3 position, float speed = 3.5f) {
        engine::GameObject& object = tw.object("agent");
        object.transform().setPosition(position);
        auto& a = object.addComponent<engine::NavMeshAgent>();
        a.speed = speed;
        return a;
    }
    /// A carving obstacle box of `size` standing on the floor at `position`.
    engine::NavMeshObstacle& obstacle(Vec3 position, Vec3 size) {
        engine::GameObject& object = tw.object("obstacle");
        object.transform().setPosition(position);
        auto& o = object.addComponent<engine::NavMeshObstacle>();
        o.size = size;
        o.center = {0.0f, size.y * 0.5f, 0.0f};
        return o;
    }
    engine::NavigationWorld& nav() { return tw.world.service<engine::NavigationWorld>(); }
    static Vec3 at(const engine::Component& c) { return c.transform().position(); }
    /// True when the mesh has a point within a small box round `p` (on the ground plane).
    bool onMesh(Vec3 p) { return nav().nearestPoint(p, {0.05f, 1.0f, 0.05f}).has_value(); }

    /// Steps frames until `a` has no path or `seconds` have passed, showing every frame's
    /// position to `each`. Returns true when the agent stopped within the time.
    bool walk(engine::NavMeshAgent& a, double seconds,
              const std::function<void(Vec3)>& each = nullptr) {
        const int frames = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < frames && a.hasPath(); ++i) {
            tw.frame();
            if (each) {
                each(at(a));
            }
        }
        return !a.hasPath();
    }

    TestWorld tw;
};

/// A test with one such world; a test of several cases makes a NavScene per case.
class NavLevel : public ::testing::Test, public NavScene {};

}  // namespace test
