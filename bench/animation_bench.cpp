// The animator's share of a zombie's frame: six bool parameters set five times a frame through
// resolved ids, then the per-frame advance (transitions, time, events), for 10,000 animators.
// The whole brain of a zombie, animation included, should stay under 100 ns a frame.
//
// The second argument says how the animators are made: 0, each described on its own (every one
// has its own set-up); 1, as a level makes its zombies, copies of one template sharing theirs.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"

namespace {

constexpr int kSetsPerFrame = 5;
constexpr float kFrameSeconds = 1.0f / 60.0f;

class BenchZombie : public engine::Component {
  public:
    int attacks = 0;
    void EndAttack() { ++attacks; }
};
const engine::Registration<BenchZombie> zombieRegistration("BenchZombie", [](auto& t) {
    t.op("EndAttack", &BenchZombie::EndAttack);
});

constexpr std::array<const char*, 6> kParams = {"isIdle",   "isWalk",   "isRun",
                                                "isAttack", "isGetHit", "isEating"};

struct Zombie {
    engine::Animator* animator;
    std::array<engine::ParamId, 6> ids;
};

/// A zombie's state machine: a state per bool, entered from any state while its bool is set.
void describe(engine::Animator& a) {
    using engine::AnimatorConditionMode;
    for (const char* name : kParams) {
        a.parameters.push_back({name, engine::AnimatorParameterKind::Bool, 0.0f});
    }
    a.states = {{"Idle", 2.0f, true, {}},    {"Walk", 1.2f, true, {}},
                {"Run", 0.8f, true, {}},     {"Attack", 1.0f, true, {{0.6f, "EndAttack"}}},
                {"GetHit", 0.5f, false, {}}, {"Eating", 3.0f, true, {}}};
    for (std::size_t i = 0; i < kParams.size(); ++i) {
        engine::AnimatorTransition t;
        t.from = "Any";
        t.to = a.states[i].name;
        t.conditions = {{kParams[i], AnimatorConditionMode::If, 0.0f}};
        t.durationSeconds = 0.2f;
        a.transitions.push_back(t);
    }
}

engine::Animator& describedZombie(engine::World& world) {
    auto& object = world.createObject("zombie");
    engine::World::BuildScope scope(world);
    object.addComponent<BenchZombie>();
    auto& animator = object.addComponent<engine::Animator>();
    describe(animator);
    return animator;
}

std::vector<Zombie> makeZombies(engine::World& world, const benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool copies = state.range(1) != 0;
    engine::GameObject* original = nullptr;
    if (copies) {
        original = &describedZombie(world).gameObject();
        original->setActive(false);
    }
    std::vector<Zombie> zombies;
    zombies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::Animator& animator =
            copies ? *engine::instantiate(*original).getComponent<engine::Animator>()
                   : describedZombie(world);
        animator.gameObject().setActive(true);
        Zombie z{&animator, {}};
        for (std::size_t p = 0; p < kParams.size(); ++p) {
            z.ids[p] = animator.paramId(kParams[p]);
        }
        zombies.push_back(z);
    }
    return zombies;
}

/// What a brain does: picks one of idle, walk, run, attack (changing every two seconds, spread
/// over the horde) and sets the six bools, five times over as its branches do.
void setParameters(std::vector<Zombie>& zombies, std::uint64_t frame) {
    for (std::size_t i = 0; i < zombies.size(); ++i) {
        Zombie& z = zombies[i];
        const std::uint64_t pick = (frame / 120 + i) % 4;
        for (int s = 0; s < kSetsPerFrame; ++s) {
            z.animator->setBool(z.ids[0], pick == 0);
            z.animator->setBool(z.ids[1], pick == 1);
            z.animator->setBool(z.ids[2], pick == 2);
            z.animator->setBool(z.ids[3], pick == 3);
            z.animator->setBool(z.ids[4], false);
            z.animator->setBool(z.ids[5], false);
        }
    }
}

void perAnimator(benchmark::State& state) {
    state.counters["ns_per_animator_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Setting the parameters and the advance, as one frame of the game does them.
void animatorFrame(benchmark::State& state) {
    engine::World world;
    auto zombies = makeZombies(world, state);
    auto& system = world.service<engine::AnimationSystem>();
    std::uint64_t frame = 0;
    for (auto _ : state) {
        setParameters(zombies, frame++);
        system.afterUpdate(kFrameSeconds);
    }
    perAnimator(state);
}
BENCHMARK(animatorFrame)->ArgsProduct({{10'000, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The thirty parameter sets alone.
void animatorParameterSets(benchmark::State& state) {
    engine::World world;
    auto zombies = makeZombies(world, state);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        setParameters(zombies, frame++);
        benchmark::ClobberMemory();
    }
    perAnimator(state);
}
BENCHMARK(animatorParameterSets)
    ->ArgsProduct({{10'000, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The advance alone, with the parameters holding still (no transitions fire).
void animatorAdvance(benchmark::State& state) {
    engine::World world;
    auto zombies = makeZombies(world, state);
    setParameters(zombies, 0);
    auto& system = world.service<engine::AnimationSystem>();
    for (auto _ : state) {
        system.afterUpdate(kFrameSeconds);
    }
    perAnimator(state);
}
BENCHMARK(animatorAdvance)->ArgsProduct({{10'000, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The same frame driven through the whole world step (engine dispatch included).
void animatorWorldStep(benchmark::State& state) {
    engine::World world;
    auto zombies = makeZombies(world, state);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        setParameters(zombies, frame++);
        world.step(kFrameSeconds);
    }
    perAnimator(state);
}
BENCHMARK(animatorWorldStep)->ArgsProduct({{10'000, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
