// Loading a 10,000-object scene file with three components per object: wall time per load and
// the peak of heap memory live during one load, counted by the allocation hooks below.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"

namespace {

// Bytes held by live blocks from the operator new overloads below, measured by malloc_usable_size,
// so the allocator's rounding is counted too. Memory taken by calling malloc directly does not
// appear here.
std::atomic<std::size_t> liveBytes{0};
// High-water mark of liveBytes. A benchmark sets it back to the current live count before the work
// it measures, so that peak minus baseline is what the work itself added.
std::atomic<std::size_t> peakBytes{0};

// Books a fresh block and passes it through. A null from the allocator becomes std::bad_alloc
// here, which spares each operator new its own check.
void* counted(void* p) {
    if (!p) {
        throw std::bad_alloc();
    }
    // fetch_add returns the total before the addition, so the size is added again to get the total
    // that includes this block.
    const std::size_t now = liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                            malloc_usable_size(p);
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends either when this
    // thread stores its total or when another thread has already stored one at least as high.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

// Counterpart of counted(): null is ignored, as operator delete requires.
void uncounted(void* p) {
    if (p) {
        // The size has to be read before the free, since malloc_usable_size needs a live block. It
        // is the same measure that counted() added, so the two cancel out.
        liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
        std::free(p);
    }
}

}  // namespace

// A request for zero bytes asks for one instead, because malloc(0) may return null and counted()
// would take that for running out of memory.
void* operator new(std::size_t size) {
    return counted(std::malloc(size ? size : 1));
}
void* operator new[](std::size_t size) {
    return counted(std::malloc(size ? size : 1));
}
void* operator new(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
    // alignment 16 give (20 + 15) / 16 * 16 = 32.
    return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    // Forwards to the overload above, which does the counting, so the block is booked once.
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
// The size passed in is ignored: the books are kept in usable sizes, which can be larger than the
// size requested.
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
// Memory from aligned_alloc is released with plain free, so the aligned forms share the same path.
void operator delete(void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    uncounted(p);
}

namespace {

class BenchHealth : public engine::Component {
  public:
    float health = 100.0f;
    int armour = 0;
    bool invulnerable = false;
    engine::SceneEvent onDeath;
    // Leaves health as loaded, since it adds zero.
    void onCreate() override { health += 0.0f; }
    void Kill() { health = 0.0f; }
};
// The names registered here must match the "type", "fields" and "op" strings that writeScene()
// puts in the file.
const engine::Registration<BenchHealth> healthRegistration("BenchHealth", [](auto& t) {
    t.field("health", &BenchHealth::health);
    t.field("armour", &BenchHealth::armour);
    t.field("invulnerable", &BenchHealth::invulnerable);
    t.field("onDeath", &BenchHealth::onDeath);
    t.op("Kill", &BenchHealth::Kill);
});

// The component heavy in references: in the generated scene each one points at two other objects
// and at the BenchHealth on its own object.
class BenchPatrol : public engine::Component {
  public:
    float speed = 1.0f;
    engine::Vec3 home{0.0f};
    std::vector<engine::ObjectRef> waypoints;
    engine::Ref<BenchHealth> health;
};
const engine::Registration<BenchPatrol> patrolRegistration("BenchPatrol", [](auto& t) {
    t.field("speed", &BenchPatrol::speed);
    t.field("home", &BenchPatrol::home);
    t.field("waypoints", &BenchPatrol::waypoints);
    t.field("health", &BenchPatrol::health);
});

// Written with "enabled": false in the generated scene, so the load also covers disabled
// components.
class BenchLabel : public engine::Component {
  public:
    std::string text;
    engine::Color tint;
    engine::ObjectRef target;
};
const engine::Registration<BenchLabel> labelRegistration("BenchLabel", [](auto& t) {
    t.field("text", &BenchLabel::text);
    t.field("tint", &BenchLabel::tint);
    t.field("target", &BenchLabel::target);
});

// Also the modulus that wraps references in writeScene() and the object count the load benchmarks
// check for.
constexpr int kObjects = 10'000;

/// A scene of kObjects objects in groups of ten under a root, each with the three components.
std::filesystem::path writeScene() {
    // The process id keeps two runs at the same time from sharing a folder. Benchmarks within one
    // process reuse the name, each removing the folder when it finishes.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zs_scene_load_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string text = R"({"objects": [)";
    for (int i = 0; i < kObjects; ++i) {
        // The first object of each ten is the parent of the other nine: 23 gets "o20", while 20
        // gets no parent entry.
        const std::string parent = i % 10 ? fmt::format(R"(, "parent": "o{}")", i - i % 10) : "";
        // Doubled braces are fmt's escape for literal ones. Most references point forward to
        // objects later in the file, and the modulus keeps the last ones valid: object 9999
        // targets o0, has waypoints o6 and o12, and its label targets o2. The comma goes before
        // each object except the first, as JSON allows no trailing one.
        text += fmt::format(
            R"({}{{"id": "o{}", "name": "Object {}", "tag": "Enemy", "layer": 3{},
  "transform": {{"position": [{}, 0, {}], "rotation": [0, {}, 0], "scale": [1, 1, 1]}},
  "components": [
    {{"type": "BenchHealth", "fields": {{"health": {}, "armour": 2, "invulnerable": false,
      "onDeath": [{{"target": "o{}", "component": "BenchHealth", "op": "Kill"}}]}}}},
    {{"type": "BenchPatrol", "fields": {{"speed": 2.5, "home": [{}, 0, 1],
      "waypoints": [{{"ref": "o{}"}}, {{"ref": "o{}"}}],
      "health": {{"ref": "o{}", "component": "BenchHealth"}}}}}},
    {{"type": "BenchLabel", "enabled": false, "fields": {{"text": "enemy {}",
      "tint": "#ff8000ff", "target": {{"ref": "o{}"}}}}}}]}})",
            i ? ",\n" : "", i, i, parent, i % 100, i / 100, i % 360, 50 + i % 50,
            (i + 1) % kObjects, i, (i + 7) % kObjects, (i + 13) % kObjects, i, i,
            (i + 3) % kObjects);
    }
    text += "]}\n";
    const auto scene = folder / "Big.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // caller asks for its size or reads it.
    std::ofstream(scene, std::ios::binary) << text;
    std::ofstream(folder / "build.json") << R"({"scenes": ["Big.json"]})";
    return folder;
}

// Linux gives ru_maxrss in kilobytes. It is a process-wide maximum that does not fall when memory
// is freed, so a difference shows only growth beyond earlier peaks.
long maxRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void loadTenThousandObjects(benchmark::State& state) {
    const auto folder = writeScene();
    const double fileBytes = static_cast<double>(std::filesystem::file_size(folder / "Big.json"));
    std::size_t worstPeak = 0;
    // Taken after writeScene(), so the memory used to build the text is already part of this
    // maximum.
    const long rssBefore = maxRssKilobytes();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        auto& scenes = world->service<engine::SceneManager>();
        if (!scenes.setBuildList(folder / "build.json")) {
            state.SkipWithError("no build list");
            break;
        }
        // The new world and its build list are already live here, so they belong to the baseline
        // and not to the load's peak.
        const std::size_t before = liveBytes.load();
        peakBytes.store(before);
        state.ResumeTiming();

        const bool opened = scenes.openFirstScene();

        state.PauseTiming();
        worstPeak = std::max(worstPeak, peakBytes.load() - before);
        if (!opened || world->objects().size() != kObjects) {
            state.SkipWithError("the scene did not load");
        }
        // Destroyed while the timer is paused, which keeps the teardown out of the load time.
        world.reset();
        state.ResumeTiming();
    }
    state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / (1024.0 * 1024.0);
    state.counters["maxrss_growth_MB"] =
        static_cast<double>(maxRssKilobytes() - rssBefore) / 1024.0;
    state.counters["file_MB"] = fileBytes / (1024.0 * 1024.0);
    state.counters["objects"] = kObjects;
    std::filesystem::remove_all(folder);
}
BENCHMARK(loadTenThousandObjects)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same scene loaded asynchronously with the default budget: how many frames the load takes
// and the longest frame among them (the parse frame, with reading and checking the whole file).
void loadTenThousandObjectsAsync(benchmark::State& state) {
    const auto folder = writeScene();
    int frames = 0;
    double longestFrameMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        auto& scenes = world->service<engine::SceneManager>();
        scenes.setBuildList(folder / "build.json");
        state.ResumeTiming();

        auto load = scenes.loadSceneAsync(0);
        // Restarted for each load, so the counter reports the last one, whereas longestFrameMs
        // keeps the maximum over all loads.
        frames = 0;
        // The load advances inside world->step(), so stepping continues until it reports done. A
        // null load skips the loop and is reported by the check below.
        while (load && !load->isDone()) {
            const auto start = std::chrono::steady_clock::now();
            world->step(1.0f / 60.0f);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            longestFrameMs = std::max(longestFrameMs, took.count());
            ++frames;
        }

        state.PauseTiming();
        if (!load || load->failed() || world->objects().size() != kObjects) {
            state.SkipWithError("the scene did not load");
        }
        world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = longestFrameMs;
    std::filesystem::remove_all(folder);
}
BENCHMARK(loadTenThousandObjectsAsync)->Unit(benchmark::kMillisecond)->Iterations(10);

// The JSON reading alone (the first half of the parse frame): time, peak heap and pieces, the
// text read in place as the scene manager reads it.
void readJsonOnly(benchmark::State& state) {
    const auto folder = writeScene();
    // Read once outside the loop, so file access is not timed and the text's own memory sits in
    // the baseline.
    const std::string text = engine::SceneFile::readText(folder / "Big.json");
    std::size_t worstPeak = 0;
    std::size_t pieces = 0;
    for (auto _ : state) {
        const std::size_t before = liveBytes.load();
        peakBytes.store(before);
        {
            // The last argument is the spare room already allocated behind the text. The inner
            // block destroys the document before the next iteration takes its baseline, and that
            // destruction is part of the measured time.
            const auto document =
                engine::SceneFile::parseJson(text, "Big.json", text.capacity() - text.size());
            benchmark::DoNotOptimize(document);
            pieces = document.pieces();
        }
        // The peak is still valid after the document is gone, because freeing lowers liveBytes
        // only.
        worstPeak = std::max(worstPeak, peakBytes.load() - before);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(worstPeak) / (1024.0 * 1024.0);
    // How many pieces simdjson read the text in (0: at once).
    state.counters["pieces"] = static_cast<double>(pieces);
    std::filesystem::remove_all(folder);
}
BENCHMARK(readJsonOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
