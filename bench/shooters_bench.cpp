// The armed enemies at level scale.
//
// (a) The soldiers' sight test: 1,000 soldiers among 10,000 colliders (their own bodies and
//     9,000 scattered props), spread over the level with the player in the middle, each
//     running its sight test once per frame (the sphere overlap into the shared buffer, and for
//     the few with the player inside their sphere the angle test and the ray).
// (b) The shooting brains: 1,000 awake ShootingAI guards on a grid, half alerted by a heard shot
//     (they run and shoot) and half patrolling, with a player walking a circle through them;
//     the per-frame step of every guard through the engine's dispatch, playing its animation
//     states and writing its per-frame log lines, timed between two clock components.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/StepClock.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/enemies/NewEnemyAi.h"
#include "game/enemies/ShootingAI.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/WeaponManager.h"

namespace {

using bench::StepClock;
using engine::Vec3;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kFrames = 600;

engine::GameObject& makePlayer(engine::World& w, Vec3 at) {
    auto& player = w.createObject("Player");
    player.setTag("Player");
    player.transform().setPosition(at);
    auto& health = player.addComponent<shooter::PlayerController>();
    health.maxHealth = health.currentHealth = 1e12f;
    player.addComponent<shooter::WeaponManager>();
    auto& capsule = player.addComponent<engine::CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.9f;
    capsule.center = {0.0f, 0.9f, 0.0f};
    player.addComponent<engine::RigidBody>().isKinematic = true;
    w.createObject("PlayerChest", &player).transform().setLocalPosition({0.0f, 1.2f, 0.0f});
    return player;
}

// --- (a) sight ------------------------------------------------------------------------------

struct SightLevel {
    static constexpr int kSoldiers = 1'000;
    static constexpr int kProps = 9'000;

    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(5);
    engine::GameObject* player = nullptr;
    struct Soldier {
        NewEnemyAi* brain;
        engine::Transform* eye;
        engine::Transform* root;
    };
    std::vector<Soldier> soldiers;

    /// Everything spread uniformly over a square level `size` units across.
    explicit SightLevel(float size) {
        const float kHalfSize = 0.5f * size;
        engine::World& w = *world;
        engine::Random random(11);
        auto uniform = [&](float lo, float hi) {
            return lo + (hi - lo) * static_cast<float>(random.range(1'000'000)) / 1e6f;
        };
        engine::World::BuildScope scope(w);
        player = &makePlayer(w, {0.0f, 0.0f, 0.0f});
        for (int i = 0; i < kProps; ++i) {
            auto& prop = w.createObject("Crate");
            prop.transform().setPosition(
                {uniform(-kHalfSize, kHalfSize), 0.5f, uniform(-kHalfSize, kHalfSize)});
            prop.addComponent<engine::SphereCollider>().radius = 0.5f;
        }
        // Soldiers spread over the level like the props, every other one facing the player.
        for (int i = 0; i < kSoldiers; ++i) {
            const Vec3 at{uniform(-kHalfSize, kHalfSize), 0.0f, uniform(-kHalfSize, kHalfSize)};
            auto& root = w.createObject("Soldier");
            root.transform().setPosition(at);
            const Vec3 facing = i % 2 == 0 ? -at : Vec3{-at.z, 0.0f, at.x};
            root.transform().setRotation(engine::lookRotation(facing));
            auto& body = w.createObject("Body", &root);
            auto& capsule = body.addComponent<engine::CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 1.8f;
            capsule.center = {0.0f, 0.9f, 0.0f};
            auto& eye = w.createObject("Eye", &root);
            eye.transform().setLocalPosition({0.0f, 1.6f, 0.0f});
            auto& brain = root.addComponent<NewEnemyAi>();
            brain.MaxAngle = 60.0f;
            brain.MaxRadius = 12.0f;
            brain.VisionCenterPoint = &eye;
            soldiers.push_back({&brain, &eye.transform(), &root.transform()});
        }
    }
};

// Every soldier's sight test for one frame; how many saw the player.
int sightFrame(SightLevel& level) {
    int seen = 0;
    engine::Transform& target = level.player->transform();
    for (const SightLevel::Soldier& s : level.soldiers) {
        seen += s.brain->inFov(*s.eye, target, s.brain->MaxAngle, s.brain->MaxRadius) ? 1 : 0;
    }
    benchmark::DoNotOptimize(seen);
    return seen;
}

void sightCounters(benchmark::State& state, SightLevel& level, int seen) {
    state.counters["ns_per_soldier_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SightLevel::kSoldiers,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["seeing"] = seen;
    state.counters["colliders"] =
        static_cast<double>(level.world->service<engine::PhysicsWorld>().colliderCount());
}

// A loaded level (its broadphase optimised) that has played for a few seconds.
void settle(SightLevel& level) {
    level.world->notifySceneLoaded(level.world->currentScene());
    for (int i = 0; i < 300; ++i) {
        level.world->step(kFrameSeconds);
    }
}

void soldierSight(benchmark::State& state) {
    SightLevel level(static_cast<float>(state.range(0)));
    settle(level);
    int seen = 0;
    for (auto _ : state) {
        seen = sightFrame(level);
    }
    sightCounters(state, level, seen);
}
// 10,000 colliders on 200 x 200 units (about 115 in a soldier's 12-unit sight sphere) and on
// 400 x 400 (about 30).
BENCHMARK(soldierSight)->ArgName("level_size")->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

// The same with every soldier walking at 3 units/s, so that the colliders' bounds keep changing
// under the queries. Moving them and bringing physics up to date is left out of the time; what
// the changes cost the queries is in it.
void soldierSightWalking(benchmark::State& state) {
    SightLevel level(static_cast<float>(state.range(0)));
    settle(level);
    constexpr float kStep = 3.0f * kFrameSeconds;
    int seen = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Back and forth, so that the level stays as it was laid out.
        const float along = (frame++ / 120) % 2 == 0 ? kStep : -kStep;
        for (const SightLevel::Soldier& s : level.soldiers) {
            s.root->setPosition(s.root->position() + s.root->forward() * along);
        }
        level.world->service<engine::PhysicsWorld>().syncTransforms();
        state.ResumeTiming();
        seen = sightFrame(level);
    }
    sightCounters(state, level, seen);
}
BENCHMARK(soldierSightWalking)
    ->ArgName("level_size")
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);

// --- (b) shooting brains --------------------------------------------------------------------

struct GuardLevel {
    static constexpr int kGuards = 1'000;
    static constexpr float kSpacing = 4.0f;

    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(3);
    engine::GameObject* player = nullptr;
    std::vector<ShootingAI*> guards;
    float circleRadius = 0.0f;
    float angle = 0.0f;

    GuardLevel() {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kGuards))));
        const float half = 0.5f * kSpacing * static_cast<float>(side);
        circleRadius = 0.4f * half;
        engine::World& w = *world;
        engine::World::BuildScope scope(w);
        w.createObject("start clock").addComponent<StepClock>();
        w.createObject("nav settings").addComponent<engine::NavMeshSettings>().cellSize = 0.4f;
        auto& floor = w.createObject("floor");
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        auto& ground = floor.addComponent<engine::BoxCollider>();
        ground.size = {2.0f * half + 20.0f, 1.0f, 2.0f * half + 20.0f};
        ground.navArea = engine::NavArea::Walkable;
        player = &makePlayer(w, {circleRadius, 0.0f, 0.0f});
        for (int i = 0; i < kGuards; ++i) {
            const Vec3 at{-half + kSpacing * (static_cast<float>(i % side) + 0.5f), 0.0f,
                          -half + kSpacing * (static_cast<float>(i / side) + 0.5f)};
            guards.push_back(&guard(w, at, i % 2 == 0));
        }
        w.createObject("end clock").addComponent<StepClock>().isEnd = true;
    }

    ShootingAI& guard(engine::World& w, Vec3 at, bool alerted) {
        auto& root = w.createObject("Guard");
        root.transform().setPosition(at);
        root.addComponent<engine::NavMeshAgent>();
        auto& animator = root.addComponent<engine::Animator>();
        for (const char* name :
             {"Idle", "RelaxedWalk", "RunAim", "Pistol_Shoot", "reaction_hard"}) {
            animator.states.push_back({name, 1.0f, true, {}});
        }
        auto& audio = root.addComponent<engine::AudioSource>();
        audio.playOnAwake = false;
        auto& muzzle = w.createObject("Muzzle", &root);
        muzzle.transform().setLocalPosition({0.15f, 1.4f, 0.6f});
        auto& ai = root.addComponent<ShootingAI>();
        ai.threat = true;
        ai.RunOnShot = alerted;
        ai.Health = 100;
        ai.bulletSpawnPoint = &muzzle;
        for (float dx : {-1.5f, 1.5f}) {
            auto& point = w.createObject("walk point");
            point.transform().setPosition(at + Vec3{dx, 0.0f, 0.5f * dx});
            ai.WalkPoints.emplace_back(&point);
        }
        return ai;
    }

    void start() {
        world->notifySceneLoaded(world->currentScene());
        for (int i = 0; i < 300; ++i) {
            frame();
        }
    }
    void frame() {
        angle += 2.0f / circleRadius * kFrameSeconds;
        player->transform().setPosition(
            {circleRadius * std::cos(angle), 0.0f, circleRadius * std::sin(angle)});
        world->step(kFrameSeconds);
    }
};

void shootingBrains(benchmark::State& state) {
    GuardLevel level;
    level.start();
    for (auto _ : state) {
        level.frame();
        state.SetIterationTime(StepClock::lastStepSeconds);
    }
    int running = 0, shooting = 0;
    for (ShootingAI* g : level.guards) {
        const std::string& playing = g->anim->currentStateName();
        running += playing == "RunAim" ? 1 : 0;
        shooting += playing == "Pistol_Shoot" ? 1 : 0;
    }
    state.counters["ns_per_enemy_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * GuardLevel::kGuards,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["running"] = running;
    state.counters["shooting"] = shooting;
}
BENCHMARK(shootingBrains)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
