// Recording a crowd: 1,000 zombies of the content's template patrolling a flat level while the
// player walks through them, recorded frame by frame as `zsim --record` does (the entities'
// positions, headings and states, their fields each second, the digest each second). The figure
// is the recorder's time per frame; the run also leaves the recording in
// build/<preset>/bench/crowd.zrp, whose page (`zsim view`) tests/browser/viewer_bench.mjs times
// in the browser.
#include <cmath>
#include <filesystem>
#include <sstream>

#include <benchmark/benchmark.h>

#include "apps/zsim/Recorder.h"
#include "apps/zsim/Replay.h"
#include "apps/zsim/Reporter.h"
#include "tests/support/ZombieFixture.h"

namespace {

constexpr int kCrowd = 1000;
constexpr int kFrames = 600;

void BM_RecordCrowdFrame(benchmark::State& state) {
    test::TestWorld w(4);
    test::ZombieFixture level(w);
    // 50 x 20 zombies two metres apart, each walking between two points of its own.
    for (int i = 0; i < kCrowd; ++i) {
        const engine::Vec3 at{-18.0f + 2.0f * static_cast<float>(i % 50), 0.0f,
                              -19.0f + 2.0f * static_cast<float>(i / 50)};
        test::ZombieFixture::Options options;
        options.position = at;
        options.walkPoints = {at + engine::Vec3{1.5f, 0, 0}, at - engine::Vec3{1.5f, 0, 0}};
        level.zombie(options);
    }
    std::ostringstream silent;
    zsim::Reporter reporter(w.world, silent, true);
    zsim::Recorder recorder(w.world, reporter, true);
    nlohmann::json header = zsim::Recorder::header();
    header["options"] = {
        {"seed", 4}, {"maxSeconds", 10.0}, {"seconds", 10.0}, {"standStill", false}};
    zsim::ReplayWriter writer("crowd.zrp", header);
    std::size_t bytes = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The player walks a circle through the crowd.
        const float a = 0.01f * static_cast<float>(frame++);
        level.playerObject->transform().setPosition(
            {30.0f + 15.0f * std::cos(a), 0.0f, 12.0f * std::sin(a)});
        recorder.beforeStep();
        w.frame();
        state.ResumeTiming();
        const std::string record = recorder.afterStep();
        state.PauseTiming();
        bytes += record.size();
        writer.add(record);
        state.ResumeTiming();
    }
    writer.close();
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frame;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size("crowd.zrp")) / 1e6;
}
BENCHMARK(BM_RecordCrowdFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
