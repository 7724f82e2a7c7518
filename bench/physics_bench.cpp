// The physics world's queries over a scattered level of 10,000 colliders: closest-hit rays,
// all-hit rays, sphere overlaps of radius 20, and the cost of one physics step over it; and a
// walking crowd of kinematic hit parts, stepped and queried (what the broadphase bounds of
// moving kinematic bodies trade: fewer tree updates against more candidates per query).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using engine::Vec3;

constexpr int kColliders = 10'000;
constexpr int kRays = 10'000;
constexpr int kOverlaps = 1'000;
constexpr float kHalfArea = 100.0f;  // a 200 × 200 m area

struct Level {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::vector<Vec3> rayOrigins, rayDirections, overlapCenters;

    engine::PhysicsWorld& physics() { return world->service<engine::PhysicsWorld>(); }
};

// Boxes and spheres of a metre or two, standing on or floating a little above the ground, half
// of them turned about Y, on layers 0..7.
Level& level() {
    static Level built = [] {
        Level l;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-kHalfArea, kHalfArea);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        {
            engine::World::BuildScope scope(*l.world);
            for (int i = 0; i < kColliders; ++i) {
                engine::GameObject& o = l.world->createObject("prop");
                o.setLayer(i % 8);
                const Vec3 at(across(random), unit(random) * 2.0f, across(random));
                o.transform().setPosition(at);
                if (i % 2 == 0) {
                    o.transform().setRotation(
                        engine::fromEulerDegrees(Vec3(0.0f, unit(random) * 90.0f, 0.0f)));
                    auto& box = o.addComponent<engine::BoxCollider>();
                    box.size = Vec3(0.5f + 2.5f * unit(random), 0.5f + 2.0f * unit(random),
                                    0.5f + 2.5f * unit(random));
                } else {
                    o.addComponent<engine::SphereCollider>().radius = 0.3f + 1.2f * unit(random);
                }
            }
        }
        l.world->notifySceneLoaded(l.world->currentScene());
        l.world->run(0.5);
        for (int i = 0; i < kRays; ++i) {
            l.rayOrigins.emplace_back(across(random), 0.2f + 2.5f * unit(random), across(random));
            const float heading = unit(random) * 6.2831853f;
            l.rayDirections.push_back(glm::normalize(
                Vec3(std::cos(heading), 0.4f * (unit(random) - 0.5f), std::sin(heading))));
        }
        for (int i = 0; i < kOverlaps; ++i) {
            l.overlapCenters.emplace_back(across(random), 1.0f, across(random));
        }
        return l;
    }();
    return built;
}

// Runs every query of a batch once per iteration, timing each one; reports the median, 90th
// percentile and mean time of one query (microseconds, clock reads included) over the last batch.
template <class Query>
void timeEach(benchmark::State& state, int count, Query&& query) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros(static_cast<std::size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            query(i);
            micros[static_cast<std::size_t>(i)] =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
    }
    double total = 0.0;
    for (double m : micros) {
        total += m;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
    state.counters["mean_us"] = total / static_cast<double>(micros.size());
}

void raycastClosest(benchmark::State& state) {
    Level& l = level();
    const engine::PhysicsWorld& physics = l.physics();
    std::size_t hits = 0;
    timeEach(state, kRays, [&](int i) {
        auto hit = physics.raycast(l.rayOrigins[i], l.rayDirections[i]);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    });
    state.counters["hit_ratio"] =
        static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
BENCHMARK(raycastClosest)->Unit(benchmark::kMillisecond)->Repetitions(5);

void raycastClosestOnTwoLayers(benchmark::State& state) {
    Level& l = level();
    const engine::PhysicsWorld& physics = l.physics();
    const engine::LayerMask mask = engine::layerMask(1) | engine::layerMask(6);
    timeEach(state, kRays, [&](int i) {
        benchmark::DoNotOptimize(physics.raycast(l.rayOrigins[i], l.rayDirections[i],
                                                 std::numeric_limits<float>::infinity(), mask));
    });
}
BENCHMARK(raycastClosestOnTwoLayers)->Unit(benchmark::kMillisecond)->Repetitions(5);

void raycastAllWithin30Metres(benchmark::State& state) {
    Level& l = level();
    const engine::PhysicsWorld& physics = l.physics();
    std::size_t hits = 0;
    timeEach(state, kRays, [&](int i) {
        auto all = physics.raycastAll(l.rayOrigins[i], l.rayDirections[i], 30.0f);
        hits += all.size();
        benchmark::DoNotOptimize(all);
    });
    state.counters["hits_per_ray"] =
        static_cast<double>(hits) / (static_cast<double>(state.iterations()) * kRays);
}
BENCHMARK(raycastAllWithin30Metres)->Unit(benchmark::kMillisecond)->Repetitions(5);

void overlapSphereRadius20(benchmark::State& state) {
    Level& l = level();
    const engine::PhysicsWorld& physics = l.physics();
    std::array<engine::Collider*, 2048> buffer{};
    std::size_t found = 0;
    timeEach(state, kOverlaps, [&](int i) {
        found +=
            static_cast<std::size_t>(physics.overlapSphere(l.overlapCenters[i], 20.0f, buffer));
        benchmark::DoNotOptimize(buffer.data());
    });
    state.counters["found_per_query"] =
        static_cast<double>(found) / (static_cast<double>(state.iterations()) * kOverlaps);
}
BENCHMARK(overlapSphereRadius20)->Unit(benchmark::kMillisecond)->Repetitions(5);

// One physics step over the static level with 100 bodies falling onto it.
void physicsStepWithStaticLevel(benchmark::State& state) {
    Level& l = level();
    static bool bodiesAdded = false;
    if (!bodiesAdded) {
        bodiesAdded = true;
        engine::World::BuildScope scope(*l.world);
        for (int i = 0; i < 100; ++i) {
            engine::GameObject& o = l.world->createObject("crate");
            o.transform().setPosition(Vec3(static_cast<float>(i % 10) * 15.0f - 70.0f, 6.0f,
                                           static_cast<float>(i / 10) * 15.0f - 70.0f));
            o.addComponent<engine::BoxCollider>();
            o.addComponent<engine::RigidBody>();
        }
    }
    for (auto _ : state) {
        l.world->step(0.02f);
    }
}
BENCHMARK(physicsStepWithStaticLevel)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A crowd of walkers, each a root with three kinematic hit parts under a body object (two
// capsules and a sphere, as a zombie's hips, spine and head), packed on a 70 x 70 m square and
// walking in rows; between steps a burst of shots (closest-hit rays at chest height across the
// crowd) and a few blasts (sphere overlaps of radius 3) go into it. The argument: whether each
// walker's parts share one carrier (the default) or keep a body each in the simulation.
constexpr int kWalkers = 3'000;
constexpr int kShotsPerStep = 50;
constexpr int kBlastsPerStep = 5;
constexpr float kCrowdHalfArea = 35.0f;
constexpr float kWalkSpeed = 1.5f;
constexpr float kCrowdStep = 1.0f / 60.0f;

void walkingCrowdStepAndQueries(benchmark::State& state) {
    engine::World world;
    world.service<engine::PhysicsWorld>().setKinematicCarriers(state.range(0) != 0);
    std::vector<engine::GameObject*> roots;
    std::vector<Vec3> headings;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-kCrowdHalfArea, kCrowdHalfArea);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    {
        engine::World::BuildScope scope(world);
        for (int i = 0; i < kWalkers; ++i) {
            engine::GameObject& root = world.createObject("walker");
            root.transform().setPosition(Vec3(across(random), 0.0f, across(random)));
            engine::GameObject& body = world.createObject("Body", &root);
            const std::array<float, 3> heights{0.9f, 1.3f, 1.7f};
            for (std::size_t part = 0; part < heights.size(); ++part) {
                engine::GameObject& o = world.createObject("part", &body);
                o.transform().setLocalPosition(Vec3(0.0f, heights[part], 0.0f));
                if (part < 2) {
                    auto& capsule = o.addComponent<engine::CapsuleCollider>();
                    capsule.radius = 0.2f;
                    capsule.height = 0.5f;
                } else {
                    o.addComponent<engine::SphereCollider>().radius = 0.15f;
                }
                o.addComponent<engine::RigidBody>().isKinematic = true;
            }
            roots.push_back(&root);
            const float heading = unit(random) * 6.2831853f;
            headings.emplace_back(std::cos(heading), 0.0f, std::sin(heading));
        }
    }
    world.notifySceneLoaded(world.currentScene());
    world.step(kCrowdStep);
    const engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    std::array<engine::Collider*, 256> buffer{};
    using Clock = std::chrono::steady_clock;
    double stepMicros = 0.0;
    double queryMicros = 0.0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < roots.size(); ++i) {
            engine::Transform& t = roots[i]->transform();
            Vec3 at = t.position() + headings[i] * (kWalkSpeed * kCrowdStep);
            // Walkers turn back at the square's edge, so the crowd stays packed.
            if (std::abs(at.x) > kCrowdHalfArea || std::abs(at.z) > kCrowdHalfArea) {
                headings[i] = -headings[i];
                at = t.position();
            }
            t.setPosition(at);
        }
        world.step(kCrowdStep);
        const auto stepped = Clock::now();
        for (int shot = 0; shot < kShotsPerStep; ++shot) {
            const Vec3 origin(across(random), 1.3f, across(random));
            const float heading = unit(random) * 6.2831853f;
            hits += physics.raycast(origin, Vec3(std::cos(heading), 0.0f, std::sin(heading)), 30.0f)
                        .has_value();
        }
        for (int blast = 0; blast < kBlastsPerStep; ++blast) {
            hits += static_cast<std::size_t>(
                physics.overlapSphere(Vec3(across(random), 1.0f, across(random)), 3.0f, buffer));
        }
        benchmark::DoNotOptimize(hits);
        const auto queried = Clock::now();
        stepMicros += std::chrono::duration<double, std::micro>(stepped - start).count();
        queryMicros += std::chrono::duration<double, std::micro>(queried - stepped).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["step_us"] = stepMicros / iterations;
    state.counters["queries_us"] = queryMicros / iterations;
}
BENCHMARK(walkingCrowdStepAndQueries)
    ->ArgName("carriers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

}  // namespace
