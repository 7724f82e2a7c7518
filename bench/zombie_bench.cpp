// The zombie brains at level scale: an open flat level with a crowd of zombies on a grid, each
// patrolling between two points of its own, and a player walking a circle through the crowd so
// that some zombies patrol, some chase and some attack. Two figures per crowd size: the brains
// alone (the per-frame step of every zombie through the engine's dispatch, animation parameters
// included, timed between two clock components that run first and last in that step), and the
// whole frame (navigation, animation, audio, physics and the late steps included).
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/StepClock.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/enemies/RagdollHelper.h"
#include "game/enemies/ZombieAI.h"
#include "game/enemies/ZombieHitRelay.h"
#include "game/level/GameController.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Ragdoll.h"
#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kSpacing = 3.0f;
constexpr float kPlayerSpeed = 2.0f;
constexpr double kWarmUpSeconds = 8.0;
constexpr int kFrames = 600;

using bench::StepClock;

struct Level {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(3);
    engine::GameObject* player = nullptr;
    std::vector<ZombieAI*> zombies;
    float circleRadius = 0.0f;
    float angle = 0.0f;

    /// `count` zombies on a square grid; with `bodies`, each has the three hit body parts of the
    /// bundled zombie (colliders on kinematic bodies).
    Level(int count, bool bodies) {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        const float half = 0.5f * kSpacing * static_cast<float>(side);
        circleRadius = 0.4f * half;
        engine::World& w = *world;
        engine::World::BuildScope scope(w);
        w.createObject("game controller").addComponent<GameController>().LevelTimer = 1e6f;
        w.createObject("start clock").addComponent<StepClock>();
        auto& settings = w.createObject("nav settings").addComponent<engine::NavMeshSettings>();
        settings.cellSize = 0.4f;
        auto& floor = w.createObject("floor");
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        auto& ground = floor.addComponent<engine::BoxCollider>();
        ground.size = {2.0f * half + 20.0f, 1.0f, 2.0f * half + 20.0f};
        ground.navArea = engine::NavArea::Walkable;

        player = &w.createObject("Player");
        player->setTag("Player");
        auto& health = player->addComponent<shooter::PlayerController>();
        health.maxHealth = health.currentHealth = 1e12f;
        player->transform().setPosition({circleRadius, 0.0f, 0.0f});

        for (int i = 0; i < count; ++i) {
            const Vec3 at{-half + kSpacing * (static_cast<float>(i % side) + 0.5f), 0.0f,
                          -half + kSpacing * (static_cast<float>(i / side) + 0.5f)};
            zombies.push_back(&zombie(w, at, bodies));
        }
        w.createObject("end clock").addComponent<StepClock>().isEnd = true;
    }

    ZombieAI& zombie(engine::World& w, Vec3 at, bool bodies) {
        auto& root = w.createObject("Zombie");
        root.transform().setPosition(at);
        auto& body = w.createObject("Body", &root);
        if (bodies) {
            const float heights[] = {1.0f, 1.35f, 1.7f};
            for (float height : heights) {
                auto& part = w.createObject("part", &body);
                part.setTag("Zombie");
                part.transform().setLocalPosition({0.0f, height, 0.0f});
                part.addComponent<engine::SphereCollider>().radius = 0.2f;
                part.addComponent<engine::RigidBody>().isKinematic = true;
                part.addComponent<ZombieHitRelay>();
            }
        }
        root.addComponent<engine::NavMeshAgent>();
        test::useZombieAnimator(w, root.addComponent<engine::Animator>());
        auto& audio = root.addComponent<engine::AudioSource>();
        audio.clip = {"groan", 2.0f};
        audio.playOnAwake = false;
        root.addComponent<shooter::Ragdoll>();
        root.addComponent<RagdollHelper>();
        auto& ai = root.addComponent<ZombieAI>();
        ai.ZombieToDeactivate = &body;
        ai.NavSpeed = 2.5f;
        ai.CurrentHealth = 100;
        for (float dx : {-1.2f, 1.2f}) {
            auto& point = w.createObject("walk point");
            point.transform().setPosition(at + Vec3{dx, 0.0f, 0.3f * dx});
            ai.WalkPoints.emplace_back(&point);
        }
        return ai;
    }

    void start() {
        world->notifySceneLoaded(world->currentScene());
        for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kFrameSeconds); ++i) {
            frame();
        }
    }

    void frame() {
        angle += kPlayerSpeed / circleRadius * kFrameSeconds;
        player->transform().setPosition(
            {circleRadius * std::cos(angle), 0.0f, circleRadius * std::sin(angle)});
        world->step(kFrameSeconds);
    }

    void report(benchmark::State& state) const {
        int chasing = 0, attacking = 0;
        for (ZombieAI* z : zombies) {
            chasing += z->anim->getBool("isRun") ? 1 : 0;
            attacking += z->anim->getBool("isAttack") ? 1 : 0;
        }
        state.counters["ns_per_zombie_frame"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * static_cast<double>(zombies.size()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["chasing"] = chasing;
        state.counters["attacking"] = attacking;
        state.counters["patrolling"] = static_cast<double>(zombies.size()) - chasing - attacking;
    }
};

/// (a) The brains: the per-frame step of every zombie, dispatch and animation parameters
/// included; agent movement, animators, audio and physics excluded.
void zombieBrains(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)), state.range(1) != 0);
    level.start();
    for (auto _ : state) {
        level.frame();
        state.SetIterationTime(StepClock::lastStepSeconds);
    }
    level.report(state);
}
BENCHMARK(zombieBrains)
    ->ArgNames({"zombies", "bodies"})
    ->Args({1'000, 1})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->UseManualTime()
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

/// (b) The whole frame: brains, navigation, animation, audio, physics and late steps.
void zombieFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)), state.range(1) != 0);
    level.start();
    for (auto _ : state) {
        level.frame();
    }
    level.report(state);
}
BENCHMARK(zombieFrame)
    ->ArgNames({"zombies", "bodies"})
    ->Args({1'000, 1})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
