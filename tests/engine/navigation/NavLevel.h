#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    /// A level of small tiles that hold many different layers, and the objects it is made of:
    /// a floor with low bumps at different places of different tiles, a ramp, a bridge over the
    /// floor (two layers where it passes) and a wall.
    std::vector<engine::GameObject*> variedLevel() {
        tw.object("settings").addComponent<engine::NavMeshSettings>().tileSize = 16;
        std::vector<engine::GameObject*> parts{&floor(24.0f, 24.0f)};
        const Vec3 bumps[] = {{-9.4f, 0.1f, -9.4f}, {-6.6f, 0.2f, -9.0f}, {-2.9f, 0.3f, -7.6f},
                              {1.3f, 0.1f, -5.4f},  {4.6f, 0.2f, 8.8f},   {8.1f, 0.3f, 3.3f}};
        for (Vec3 bump : bumps) {
            parts.push_back(&box("bump", {bump.x, bump.y * 0.5f, bump.z}, {0.8f, bump.y, 0.8f},
                                 engine::NavArea::Walkable));
        }
        parts.push_back(&box("ramp", {-6.0f, 0.4f, 4.0f}, {6.0f, 0.2f, 3.0f},
                             engine::NavArea::Walkable,
                             engine::fromEulerDegrees({0.0f, 0.0f, 8.0f})));
        parts.push_back(
            &box("bridge", {5.0f, 2.4f, -2.0f}, {1.6f, 0.2f, 12.0f}, engine::NavArea::Walkable));
        parts.push_back(&wall({0.0f, 0.0f, 6.0f}, {8.0f, 2.0f, 0.5f}));
        return parts;
    }

    /// What the mesh answers: its outline, the mesh points nearest to a grid of points round the
    /// level at the floor's and the bridge's heights, and paths across it.
    struct MeshAnswers {
        std::vector<std::pair<Vec3, Vec3>> edges;
        std::vector<std::optional<Vec3>> points;
        std::vector<std::vector<Vec3>> paths;
        bool operator==(const MeshAnswers&) const = default;
    };
    static void expectSameAnswers(const MeshAnswers& after, const MeshAnswers& before) {
        EXPECT_TRUE(after.edges == before.edges) << "outline";
        EXPECT_TRUE(after.points == before.points) << "nearest points";
        EXPECT_TRUE(after.paths == before.paths) << "paths";
    }
    MeshAnswers answers() {
        MeshAnswers out;
        out.edges = nav().boundaryEdges();
        for (float y : {0.0f, 2.5f}) {
            for (float z = -11.5f; z <= 11.5f; z += 0.9f) {
                for (float x = -11.5f; x <= 11.5f; x += 0.9f) {
                    out.points.push_back(nav().nearestPoint({x, y, z}));
                }
            }
        }
        const std::pair<Vec3, Vec3> trips[] = {{{-10.0f, 0.0f, -10.0f}, {10.0f, 0.0f, 10.0f}},
                                               {{-6.0f, 0.0f, 9.0f}, {8.0f, 0.0f, -9.0f}},
                                               {{-9.0f, 0.0f, 4.0f}, {5.0f, 2.5f, 3.0f}},
                                               {{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -10.0f}}};
        for (const auto& [from, to] : trips) {
            out.paths.push_back(nav().findPath(from, to).corners);
        }
        return out;
    }

    TestWorld tw;
};

/// A test with one such world; a test of several cases makes a NavScene per case.
class NavLevel : public ::testing::Test, public NavScene {};

}  // namespace test
