#include <malloc.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"

namespace {

using engine::Vec3;

constexpr float kHalfLevel = 100.0f;  // a 200 x 200 level
constexpr int kWalls = 120;
constexpr int kAgents = 10'000;
constexpr int kTargets = 16;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// A floor with walls of 4 to 24 units, a third of them turned, standing anywhere on it.
std::unique_ptr<engine::World> makeLevel() {
    auto world = std::make_unique<engine::World>();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-kHalfLevel + 5.0f, kHalfLevel - 5.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    {
        engine::World::BuildScope scope(*world);
        engine::GameObject& floor = world->createObject("floor");
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        auto& ground = floor.addComponent<engine::BoxCollider>();
        ground.size = {2.0f * kHalfLevel, 1.0f, 2.0f * kHalfLevel};
        ground.navArea = engine::NavArea::Walkable;
        for (int i = 0; i < kWalls; ++i) {
            engine::GameObject& wall = world->createObject("wall");
            wall.transform().setPosition({across(random), 1.5f, across(random)});
            const float heading = i % 3 == 0 ? unit(random) * 180.0f : (i % 2) * 90.0f;
            wall.transform().setRotation(engine::fromEulerDegrees({0.0f, heading, 0.0f}));
            auto& box = wall.addComponent<engine::BoxCollider>();
            box.size = {4.0f + 20.0f * unit(random), 3.0f, 0.5f};
            box.navArea = engine::NavArea::Blocking;
        }
    }
    return world;
}

Vec3 randomPointOnMesh(engine::NavigationWorld& nav, std::mt19937& random) {
    std::uniform_real_distribution<float> across(-kHalfLevel, kHalfLevel);
    for (;;) {
        if (auto point = nav.nearestPoint({across(random), 0.0f, across(random)})) {
            return *point;
        }
    }
}

// Heap bytes in use: before and after a build, what the mesh keeps.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

/// Builds `world`'s mesh again and again, and reports what one mesh keeps of the heap.
void buildMesh(benchmark::State& state, engine::World& world) {
    auto& nav = world.service<engine::NavigationWorld>();
    const double before = heapInUse();
    for (auto _ : state) {
        nav.rebuild();
        benchmark::DoNotOptimize(nav.hasMesh());
    }
    state.counters["mesh_KB"] = (heapInUse() - before) / 1024.0;
}

/// Building the navigation mesh of the benchmark level, walls and all.
void buildLevelMesh(benchmark::State& state) {
    auto world = makeLevel();
    buildMesh(state, *world);
}
BENCHMARK(buildLevelMesh)->Unit(benchmark::kMillisecond);

/// The mesh of zombie_bench's level for `state.range(0)` zombies: an open floor of 9 square
/// units per zombie, in cells of 0.4.
void buildOpenFloorMesh(benchmark::State& state) {
    engine::World world;
    {
        engine::World::BuildScope scope(world);
        world.createObject("nav settings").addComponent<engine::NavMeshSettings>().cellSize = 0.4f;
        const float side = std::sqrt(9.0f * static_cast<float>(state.range(0))) + 20.0f;
        engine::GameObject& floor = world.createObject("floor");
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        auto& ground = floor.addComponent<engine::BoxCollider>();
        ground.size = {side, 1.0f, side};
        ground.navArea = engine::NavArea::Walkable;
    }
    buildMesh(state, world);
}
BENCHMARK(buildOpenFloorMesh)
    ->ArgName("zombies")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

/// One frame of 10,000 agents: half chase one of a few moving targets (their destination moves
/// every frame), the other half walk to random points and pick a new one on arrival. The
/// targets are agents themselves, wandering the level.
void agentsFrame(benchmark::State& state) {
    auto world = makeLevel();
    auto& nav = world->service<engine::NavigationWorld>();
    world->notifySceneLoaded(world->currentScene());
    std::mt19937 random(5);
    std::vector<engine::NavMeshAgent*> targets, chasers, walkers;
    const auto spawn = [&] {
        engine::GameObject& object = world->createObject("agent");
        object.transform().setPosition(randomPointOnMesh(nav, random));
        return &object.addComponent<engine::NavMeshAgent>();
    };
    for (int i = 0; i < kTargets; ++i) {
        targets.push_back(spawn());
        targets.back()->speed = 2.5f;
    }
    for (int i = 0; i < kAgents; ++i) {
        (i % 2 == 0 ? chasers : walkers).push_back(spawn());
    }
    const auto wander = [&](std::vector<engine::NavMeshAgent*>& agents) {
        for (engine::NavMeshAgent* agent : agents) {
            if (!agent->hasPath()) {
                agent->setDestination(randomPointOnMesh(nav, random));
            }
        }
    };
    const auto chase = [&] {
        for (std::size_t i = 0; i < chasers.size(); ++i) {
            chasers[i]->setDestination(targets[i % targets.size()]->transform().position());
        }
    };
    wander(targets);
    wander(walkers);
    chase();

    for (auto _ : state) {
        wander(targets);
        wander(walkers);
        chase();
        world->step(kFrameSeconds);
    }
    std::uint64_t plans = 0;
    for (const engine::NavMeshAgent* agent : chasers) {
        plans += agent->planCount();
    }
    state.counters["agent_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kAgents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["chaser_plans"] =
        static_cast<double>(plans) / static_cast<double>(chasers.size());
}
// Ten seconds of play at 60 frames per second.
BENCHMARK(agentsFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

/// One frame of 10,000 agents with nothing to do, as a crowd that stands or has arrived: half
/// were never given a destination, the other half walked a step and arrived. A few wander on.
void restingAgentsFrame(benchmark::State& state) {
    auto world = makeLevel();
    auto& nav = world->service<engine::NavigationWorld>();
    world->notifySceneLoaded(world->currentScene());
    std::mt19937 random(7);
    std::vector<engine::NavMeshAgent*> wanderers;
    for (int i = 0; i < kTargets; ++i) {
        engine::GameObject& object = world->createObject("wanderer");
        object.transform().setPosition(randomPointOnMesh(nav, random));
        wanderers.push_back(&object.addComponent<engine::NavMeshAgent>());
    }
    for (int i = 0; i < kAgents; ++i) {
        engine::GameObject& object = world->createObject("agent");
        const Vec3 at = randomPointOnMesh(nav, random);
        object.transform().setPosition(at);
        auto& agent = object.addComponent<engine::NavMeshAgent>();
        if (i % 2 == 1) {
            agent.setDestination(at + Vec3{0.2f, 0.0f, 0.0f});
        }
    }
    // Long enough for every walker to arrive.
    for (int i = 0; i < 30; ++i) {
        world->step(kFrameSeconds);
    }
    for (auto _ : state) {
        for (engine::NavMeshAgent* agent : wanderers) {
            if (!agent->hasPath()) {
                agent->setDestination(randomPointOnMesh(nav, random));
            }
        }
        world->step(kFrameSeconds);
    }
    state.counters["agent_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kAgents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(restingAgentsFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
