// Content packs over loopback: a 33 MB pack fetched, verified and opened, and what the content
// cache's once-a-frame poll costs the main thread while a download runs.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "engine/content/ContentCache.h"
#include "engine/content/ContentPack.h"
#include "engine/content/PackWriter.h"
#include "engine/content/Reachability.h"
#include "engine/core/World.h"

namespace {

constexpr std::size_t kPackPayload = 33'000'000;

/// A signed pack of about 33 MB (random bytes, so the archive does not shrink) and a server on
/// 127.0.0.1 that sends it whole, or throttled to `bytesPerSecond`.
class Fixture {
  public:
    Fixture() {
        std::mt19937_64 random(7);
        std::string payload(kPackPayload, '\0');
        for (std::size_t i = 0; i + 8 <= payload.size(); i += 8) {
            const std::uint64_t value = random();
            std::memcpy(payload.data() + i, &value, 8);
        }
        engine::PackWriter writer;
        writer.add("scenes/Big.json", R"({"objects": [{"id": "o"}]})", true);
        writer.add("textures/big.bin", std::move(payload), false);
        std::array<std::uint8_t, 32> seed{};
        seed.fill(3);
        const auto key = engine::SigningKey::fromSeed(seed);
        publicKey = key.publicKey();
        const auto file = root / "big.zip";
        std::filesystem::create_directories(root);
        writer.write(file, key);
        std::ifstream in(file, std::ios::binary);
        pack.assign(std::istreambuf_iterator<char>(in), {});

        server.Get("/big.zip", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(pack, "application/zip");
        });
        // Throttled: /paced/N.zip sends N KB every 16 ms (128: about 8 MB/s, a fast phone
        // connection; 32: about 2 MB/s).
        server.Get(R"(/paced/(\d+)\.zip)", [this](const httplib::Request& request,
                                                  httplib::Response& response) {
            const std::size_t chunk = std::stoul(request.matches[1]) * 1024;
            response.set_content_provider(
                pack.size(), "application/zip",
                [this, chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                    sink.write(pack.data() + offset, std::min(length, chunk));
                    return true;
                });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Fixture() {
        server.stop();
        thread.join();
        std::filesystem::remove_all(root);
    }

    /// A world whose cache (emptied) trusts the pack's key.
    std::unique_ptr<engine::World> world() const {
        auto w = std::make_unique<engine::World>();
        std::filesystem::remove_all(root / "cache");
        engine::ContentSettings settings;
        settings.cacheDirectory = root / "cache";
        settings.trustedKeys = {publicKey};
        w->service<engine::ContentCache>().setSettings(settings);
        w->service<engine::Reachability>().setOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        return w;
    }
    std::string url(const char* path) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    }

    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zs-content-bench-" + std::to_string(getpid()));
    std::string pack;
    engine::PublicKey publicKey{};
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Frames of 1/60 s run back to back until the pack is fetched, verified, unpacked and open.
void BM_FetchVerifyOpen33MB(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = f.world();
        state.ResumeTiming();
        const auto request = world->service<engine::ContentCache>().fetch(f.url("big.zip"), 1);
        while (!request->isDone()) {
            world->step(1.0f / 60.0f);
        }
        if (!request->pack()) {
            state.SkipWithError(request->error().c_str());
            break;
        }
        benchmark::DoNotOptimize(request->pack()->scenePaths());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.pack.size()));
}
BENCHMARK(BM_FetchVerifyOpen33MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same pack, already stored: checked again and opened, no request.
void BM_OpenStored33MB(benchmark::State& state) {
    Fixture& f = fixture();
    auto world = f.world();
    {
        const auto request = world->service<engine::ContentCache>().fetch(f.url("big.zip"), 1);
        while (!request->isDone()) {
            world->step(1.0f / 60.0f);
        }
    }
    for (auto _ : state) {
        auto fresh = std::make_unique<engine::World>();
        fresh->service<engine::ContentCache>().setSettings(
            world->service<engine::ContentCache>().settings());
        const auto request = fresh->service<engine::ContentCache>().fetch(f.url("big.zip"), 1);
        if (!request->fromCache()) {
            state.SkipWithError("not served from the cache");
            break;
        }
    }
}
BENCHMARK(BM_OpenStored33MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// The rest of a frame between two polls, as a game's main thread spends it: busy, walking 8 MB
/// of its own data (so the poll finds its caches cold, but the core awake), for `length`.
void restOfFrame(std::chrono::microseconds length) {
    static std::vector<std::uint64_t> frameData(1 << 20, 1);
    const auto until = std::chrono::steady_clock::now() + length;
    std::uint64_t sum = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (std::size_t i = 0; i < frameData.size(); i += 8) {
            sum += frameData[i]++;
        }
    }
    benchmark::DoNotOptimize(sum);
}

// One frame's poll of a download under way. range(0) is the server's pace in KB per 16 ms (0:
// loopback at full speed); frames come every 16 ms (every millisecond at full speed), the rest
// of each frame spent busy. range(1) is ContentSettings::maxBytesPerFrame in KB (0: no limit).
// range(2) is 1 when the cache keeps what the game sees for a recording (ContentCache::keepEvents;
// the recorder takes them each frame, untimed here). Only the poll is timed.
void BM_PollWhileFetching(benchmark::State& state) {
    Fixture& f = fixture();
    const auto paceKb = state.range(0);
    const auto frame = std::chrono::microseconds(paceKb == 0 ? 1000 : 16000);
    const std::string path =
        paceKb == 0 ? std::string("big.zip") : "paced/" + std::to_string(paceKb) + ".zip";
    const std::uint64_t budget = static_cast<std::uint64_t>(state.range(1)) * 1024;
    auto start = [&] {
        auto w = f.world();
        auto& cache = w->service<engine::ContentCache>();
        engine::ContentSettings settings = cache.settings();
        settings.maxBytesPerFrame = budget;
        cache.setSettings(settings);
        if (state.range(2) != 0) {
            cache.keepEvents();
        }
        return w;
    };
    auto world = start();
    auto request = world->service<engine::ContentCache>().fetch(f.url(path.c_str()), 1);
    for (auto _ : state) {
        state.PauseTiming();
        restOfFrame(frame);
        if (request->isDone() || request->bytesDownloaded() + 512 * 1024 > f.pack.size()) {
            // Keep timing the transfer, not the check of the finished pack.
            world = start();
            request = world->service<engine::ContentCache>().fetch(f.url(path.c_str()), 1);
        }
        auto& polled = world->service<engine::ContentCache>();
        benchmark::DoNotOptimize(polled.takeEvents());
        state.ResumeTiming();
        polled.afterUpdate(1.0f / 60.0f);
    }
}
BENCHMARK(BM_PollWhileFetching)
    ->Args({0, 0, 0})
    ->Args({128, 0, 0})
    ->Args({32, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 64, 0})
    ->Args({128, 64, 0})
    ->Args({128, 0, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace
