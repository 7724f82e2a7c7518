// The zombie crowd at level scale: copies of the content's own zombie template (its three hit
// body parts, feet, bone map and capsules), scattered over an open flat level in groups as a
// level places them, each patrolling between walking points of its own, and a player walking a
// circle through the crowd so that some zombies patrol, some chase and some attack. Half-way
// through the timed frames the player dies, and the crowd takes its "AFTER DEATH" path.
//
// Figures, per zombie-frame: the brains (the engine's dispatch of every zombie's per-frame and
// late steps, the brain and the ragdoll helper with their animation parameters; timed between
// clock components that run first and last in those steps; for the moving crowd also split
// into the frames while the player lives and those after), the whole frame (navigation,
// physics, animation, audio and the late steps included), and the memory the crowd takes.
// scripts/crowd_bench.sh runs each size in its own process, so that the peak figure is the
// crowd's, next to the reference loops of ../shared/perf-anchors/.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/StepClock.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Instantiate.h"
#include "game/enemies/ZombieAI.h"
#include "game/level/GameController.h"
#include "plugins/shooter/PlayerController.h"
#include "tests/support/ZombieFixture.h"

namespace {

using engine::Vec3;

constexpr float kFrameSeconds = 1.0f / 60.0f;
/// Floor area per zombie, so that every crowd size has the same density.
constexpr float kAreaPerZombie = 9.0f;
constexpr float kPlayerSpeed = 2.0f;
constexpr double kWarmUpSeconds = 3.0;
constexpr int kFrames = 600;
constexpr int kPlayerDiesAtFrame = kFrames / 2;

using bench::StepClock;
using Clock = StepClock::Clock;

/// The same generator as the reference loops (WORKLOAD.md), so the placements repeat.
class Lcg {
  public:
    float next() {
        state_ = (state_ * 1103515245u + 12345u) % 2147483648u;
        return static_cast<float>(static_cast<double>(state_) / 2147483648.0);
    }
    float between(float lo, float hi) { return lo + (hi - lo) * next(); }

  private:
    std::uint64_t state_ = 12345;
};

/// Resident memory of this process, in bytes (`peak`: the highest it has been).
double residentBytes(bool peak) {
    std::ifstream status("/proc/self/status");
    const std::string key = peak ? "VmHWM:" : "VmRSS:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(key.size())) * 1024.0;
        }
    }
    return 0.0;
}

struct Level {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(3);
    engine::GameObject* player = nullptr;
    shooter::PlayerController* playerHealth = nullptr;
    std::vector<ZombieAI*> zombies;
    float circleRadius = 0.0f;
    float angle = 0.0f;

    /// `count` zombies in groups of 1 to 12 around random points of a square floor; with
    /// `standing`, every zombie is in the dummy mode and the player stays put: nothing moves.
    Level(int count, bool standing) {
        const float half = 0.5f * std::sqrt(kAreaPerZombie * static_cast<float>(count));
        circleRadius = 0.4f * half;
        engine::World& w = *world;
        engine::GameObject& source = test::contentZombieTemplate(w);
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
        playerHealth = &player->addComponent<shooter::PlayerController>();
        playerHealth->maxHealth = playerHealth->currentHealth = 1e12f;
        player->transform().setPosition({circleRadius, 0.0f, 0.0f});

        Lcg random;
        while (static_cast<int>(zombies.size()) < count) {
            const Vec3 centre{random.between(-half, half), 0.0f, random.between(-half, half)};
            const int group = 1 + static_cast<int>(random.next() * 12.0f);
            for (int i = 0; i < group && static_cast<int>(zombies.size()) < count; ++i) {
                const Vec3 at =
                    centre + Vec3{random.between(-4.0f, 4.0f), 0.0f, random.between(-4.0f, 4.0f)};
                zombies.push_back(&zombie(w, source, at, standing, random));
            }
        }
        w.createObject("end clock").addComponent<StepClock>().isEnd = true;
    }

    ZombieAI& zombie(engine::World& w, const engine::GameObject& source, Vec3 at, bool standing,
                     Lcg& random) {
        engine::GameObject& root = engine::instantiate(source, at);
        auto& ai = *root.getComponent<ZombieAI>();
        ai.NavSpeed = 2.5f;
        if (standing) {
            ai.aiState = AiState::Dummy;
            return ai;
        }
        const int walkPoints = 2 + static_cast<int>(random.next() * 3.0f);
        for (int i = 0; i < walkPoints; ++i) {
            ai.WalkPoints.emplace_back(&marker(w, "walk point", at, random, 6.0f));
        }
        for (int i = 0; i < 2; ++i) {
            ai.RevivePosition.emplace_back(&marker(w, "revive position", at, random, 3.0f));
        }
        return ai;
    }

    static engine::GameObject& marker(engine::World& w, const char* name, Vec3 near, Lcg& random,
                                      float spread) {
        engine::GameObject& object = w.createObject(name);
        object.transform().setPosition(
            near + Vec3{random.between(-spread, spread), 0.0f, random.between(-spread, spread)});
        return object;
    }

    void start(bool standing) {
        world->notifySceneLoaded(world->currentScene());
        if (standing) {
            circleRadius = 0.0f;
        }
        for (int i = 0; i < static_cast<int>(kWarmUpSeconds / kFrameSeconds); ++i) {
            frame();
        }
    }

    void frame() {
        if (circleRadius > 0.0f) {
            angle += kPlayerSpeed / circleRadius * kFrameSeconds;
            player->transform().setPosition(
                {circleRadius * std::cos(angle), 0.0f, circleRadius * std::sin(angle)});
        }
        world->step(kFrameSeconds);
    }
};

/// Builds a crowd of `state.range(0)` zombies, warms it up, then times `state`'s frames and
/// reports the figures; `beforeFrame(level, frame)` runs untimed before each timed frame
/// (counting from 1) and returns the zombies chasing and attacking it counted, if it counted.
template <class BeforeFrame>
void runCrowd(benchmark::State& state, bool standing, BeforeFrame beforeFrame) {
    const double residentBefore = residentBytes(false);
    Level level(static_cast<int>(state.range(0)), standing);
    level.start(standing);
    StepClock::totalSeconds = 0.0;
    double frameSeconds = 0.0;
    int frame = 0;
    std::pair<int, int> counted{0, 0};
    // The brains' time and frames up to the frame whose beforeFrame counted (the player's
    // death), so that the figures split into before it and after.
    double brainsBefore = 0.0;
    int framesBefore = 0;
    for (auto _ : state) {
        if (auto seen = beforeFrame(level, ++frame)) {
            counted = *seen;
            brainsBefore = StepClock::totalSeconds;
            framesBefore = frame - 1;
        }
        const Clock::time_point started = Clock::now();
        level.frame();
        frameSeconds += std::chrono::duration<double>(Clock::now() - started).count();
    }
    const double zombies = static_cast<double>(level.zombies.size());
    const double zombieFrames = static_cast<double>(state.iterations()) * zombies;
    state.counters["frame_ns"] = frameSeconds * 1e9 / zombieFrames;
    state.counters["brains_ns"] = StepClock::totalSeconds * 1e9 / zombieFrames;
    if (framesBefore > 0) {
        const double framesAfter = static_cast<double>(state.iterations()) - framesBefore;
        state.counters["brains_alive_ns"] = brainsBefore * 1e9 / (framesBefore * zombies);
        state.counters["brains_after_death_ns"] =
            (StepClock::totalSeconds - brainsBefore) * 1e9 / (framesAfter * zombies);
    }
    state.counters["rss_KB_per_zombie"] =
        (residentBytes(false) - residentBefore) / 1024.0 / zombies;
    state.counters["peak_KB_per_zombie"] = residentBytes(true) / 1024.0 / zombies;
    state.counters["chasing"] = counted.first;
    state.counters["attacking"] = counted.second;
}

/// The moving crowd: brains and whole frame, the player dying half-way.
void zombieCrowd(benchmark::State& state) {
    runCrowd(state, false, [](Level& level, int frame) -> std::optional<std::pair<int, int>> {
        if (frame != kPlayerDiesAtFrame) {
            return std::nullopt;
        }
        // Counted while the player lives: the mix of states the brains ran in.
        int chasing = 0, attacking = 0;
        for (ZombieAI* z : level.zombies) {
            chasing += z->anim->getBool("isRun") ? 1 : 0;
            attacking += z->anim->getBool("isAttack") ? 1 : 0;
        }
        level.playerHealth->setHealth(0.0f);
        return std::pair{chasing, attacking};
    });
}
BENCHMARK(zombieCrowd)
    ->ArgName("zombies")
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

/// The standing crowd: zombies in the dummy mode and a player who stays put.
void zombieStandingCrowd(benchmark::State& state) {
    runCrowd(state, true,
             [](Level&, int) -> std::optional<std::pair<int, int>> { return std::nullopt; });
}
BENCHMARK(zombieStandingCrowd)
    ->ArgName("zombies")
    ->Arg(10'000)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
