// The engine's own cost: dispatching per-frame steps, pending scheduled runs, suspended timed
// sequences, the log's per-frame lines, and the memory of an object and of an empty component.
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

// A line written every frame: a literal, or a string made for it (the call sites that format).
// The ring is full before timing starts, so the figure is the cost of a long run.
void logLines(benchmark::State& state) {
    using namespace engine::log_literals;
    const bool literal = state.range(0) != 0;
    engine::Log log;
    std::uint64_t frame = 0;
    log.setClock([&] { return std::pair{frame, 0.0}; });
    // As zsim without a log file: a sink that keeps errors only.
    std::size_t sunk = 0;
    log.setSink([&](const engine::LogLine&) { ++sunk; }, engine::LogLevel::Error);
    for (int i = 0; i < 400'000; ++i) {
        log.info("shloud walk"_line);
    }
    for (auto _ : state) {
        ++frame;
        if (literal) {
            log.info("shloud walk"_line);
        } else {
            log.info(std::string("WAlk") + "Waypoint (12)");
        }
    }
    benchmark::DoNotOptimize(sunk);
}
BENCHMARK(logLines)->Arg(1)->Arg(0)->ArgNames({"literal"});

class Walker : public engine::Component {
  public:
    void onUpdate() override {
        using namespace engine::log_literals;
        world().log().info("shloud walk"_line);
    }
};
const engine::Registration<Walker> walkerRegistration("BenchWalker", nullptr);

// 1,000 enemies each writing a fixed line every frame (60,000 lines a second of game time),
// after 10 s of play so the in-memory log is full.
void perFrameLogLines(benchmark::State& state) {
    engine::World world;
    for (int i = 0; i < 1'000; ++i) {
        world.createObject("walker").addComponent<Walker>();
    }
    world.run(10.0);
    for (auto _ : state) {
        world.step(1.0f / 60.0f);
    }
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1'000,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(perFrameLogLines)->Unit(benchmark::kMicrosecond);

// Destroying a crowd whose members each wait in a timed sequence, all in one frame.
void destroyWithPendingSequences(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        for (int i = 0; i < count; ++i) {
            engine::GameObject& object = world->createObject("sleeper");
            object.addComponent<Empty>().startSequence(waitForever());
            world->destroy(object);
        }
        state.ResumeTiming();
        world->step(1.0f / 60.0f);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(destroyWithPendingSequences)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
