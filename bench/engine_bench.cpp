// The engine's own cost: dispatching per-frame steps, pending scheduled runs, suspended timed
// sequences, and the memory of an object and of an empty component.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

namespace {

class Spinner : public engine::Component {
  public:
    int counter = 0;
    void onUpdate() override { ++counter; }
    void Noop() {}
};
const engine::Registration<Spinner> spinnerRegistration("BenchSpinner", [](auto& t) {
    t.op("Noop", &Spinner::Noop);
});

class Empty : public engine::Component {
  public:
    void Noop() {}
};
const engine::Registration<Empty> emptyRegistration("BenchEmpty",
                                                    [](auto& t) { t.op("Noop", &Empty::Noop); });

void componentSteps(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    engine::World world;
    for (int i = 0; i < count; ++i) {
        world.createObject("spinner").addComponent<Spinner>();
    }
    world.step(1.0f / 60.0f);
    for (auto _ : state) {
        world.step(1.0f / 60.0f);
    }
    state.counters["ns_per_component_step"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(componentSteps)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void pendingScheduledRuns(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 10'000; ++i) {
        auto& sleeper = world.createObject("scheduler").addComponent<Empty>();
        sleeper.invoke("Noop", 1e9);
    }
    for (auto _ : state) {
        world.step(1.0f / 60.0f);
    }
}
BENCHMARK(pendingScheduledRuns)->Unit(benchmark::kMicrosecond);

void dueScheduledRuns(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 10'000; ++i) {
        auto& sleeper = world.createObject("scheduler").addComponent<Empty>();
        sleeper.invokeRepeating("Noop", 0.0, 1.0 / 60.0);
    }
    for (auto _ : state) {
        world.step(1.0f / 60.0f);
    }
    state.counters["ns_per_run"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 10'000,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(dueScheduledRuns)->Unit(benchmark::kMicrosecond);

engine::Sequence waitForever() {
    co_await engine::waitSeconds(1e9);
}
engine::Sequence everyFrame() {
    for (;;) {
        co_await engine::nextFrame();
    }
}

void suspendedSequences(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 10'000; ++i) {
        auto& sleeper = world.createObject("sequence").addComponent<Empty>();
        sleeper.startSequence(state.range(0) ? everyFrame() : waitForever());
    }
    for (auto _ : state) {
        world.step(1.0f / 60.0f);
    }
}
BENCHMARK(suspendedSequences)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"resumed_every_frame"})
    ->Unit(benchmark::kMicrosecond);

void memoryFootprint(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(sizeof(engine::GameObject));
    }
    // An object owns its transform inline; a component is one allocation of its class.
    state.counters["bytes_object_with_transform"] = sizeof(engine::GameObject);
    state.counters["bytes_empty_component"] = sizeof(Empty);
}
BENCHMARK(memoryFootprint);

}  // namespace
