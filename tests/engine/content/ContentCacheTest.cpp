/*
 * Runs the content cache against a local HTTP server and checks what a fetch yields, what lands on
 * disk and what the server was asked for. A test serves bytes under a path, fetches the address
 * and steps frames, since a download advances with the world's frames, then reads the request, the
 * cache folder and the server's counts. Other worlds on the same or another cache folder stand for
 * further runs of the game. The last cache tests record one run's events and hold a second cache
 * to them, frame by frame.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/ContentCache.h"
#include "engine/content/ContentPack.h"
#include "engine/content/Reachability.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/PackHttpServer.h"
#include "tests/support/TestPacks.h"
#include "tests/support/TestWorld.h"

namespace {

using Behaviour = test::PackHttpServer::Behaviour;

/// A world whose content cache lives in a temporary folder and fetches from a real HTTP server
/// on 127.0.0.1, with the network reachable.
class ContentCacheTest : public ::testing::Test {
  protected:
    ContentCacheTest() {
        // Set before any fetch, so the outcome does not depend on the network of the machine
        // running the tests.
        w.world.service<engine::Reachability>().setOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        cache().setSettings(test::testSettings(dir / "cache"));
        // Signed with test key 1, which the test settings accept; key 2 serves as the foreign one
        // in the refusal test.
        pack = test::packBytes(test::scenePackWriter("scenes/Forest.json"), test::testKey(1),
                               dir.path());
    }
    engine::ContentCache& cache() { return w.world.service<engine::ContentCache>(); }
    std::shared_ptr<engine::FetchRequest> fetch(const std::string& path) {
        return cache().fetch(server.url(path), 1);
    }
    /// Steps frames until the request is done; false when it still is not after a long while.
    bool finish(const engine::FetchRequest& request) {
        // Frames do not wait on the network, so the loop is bounded by real time and not by a
        // number of frames. The limit matters only when something hangs.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request.isDone() && std::chrono::steady_clock::now() < giveUp) {
            w.frame();
        }
        return request.isDone();
    }
    // Counts errors in the fixture's own world. A world from anotherRun has a log of its own,
    // which this does not see.
    std::size_t errorLines() const { return w.world.log().errorCount(); }
    /// Another run of the game: a world of its own on the cache in `cacheDir`.
    static std::unique_ptr<test::TestWorld> anotherRun(const std::filesystem::path& cacheDir,
                                                       engine::NetworkReachability network) {
        // Held by pointer, so the caller's scope decides when this run ends; one test depends on
        // ending it in the middle of a check.
        auto run = std::make_unique<test::TestWorld>();
        run->world.service<engine::ContentCache>().setSettings(test::testSettings(cacheDir));
        run->world.service<engine::Reachability>().setOverride(network);
        return run;
    }

    // Members are destroyed in reverse order: the world and its cache go first, while the server
    // still answers and the folder still exists. The folder goes last.
    test::TempDir dir;
    test::PackHttpServer server;
    test::TestWorld w;
    std::string pack;
};

TEST_F(ContentCacheTest, ADownloadIsVerifiedStoredUnderAHashAndItsScenesLoadable) {
    server.serve("level.zip", pack);
    const auto request = fetch("level.zip");
    EXPECT_FALSE(request->isDone()) << "no frame waits on the network";
    ASSERT_TRUE(finish(*request));
    ASSERT_TRUE(request->pack()) << request->error();
    EXPECT_FALSE(request->fromCache());
    EXPECT_EQ(request->bytesDownloaded(), pack.size());
    EXPECT_EQ(request->progress(), 1.0f);
    EXPECT_EQ(request->pack()->scenePaths().front(), "scenes/Forest.json");

    const auto folder = cache().entryFolder(server.url("level.zip"), 1);
    EXPECT_EQ(folder.parent_path(), dir / "cache");
    EXPECT_EQ(folder.filename().string().size(), 32u) << "a hash, never the address";
    EXPECT_EQ(test::readFile(folder / "pack.zip"), pack);
    // The version is part of what names the entry, so two versions from one address do not
    // overwrite each other.
    EXPECT_NE(folder, cache().entryFolder(server.url("level.zip"), 2));

    // The scene is asked for by its bare name, though the pack lists it as scenes/Forest.json.
    w.world.service<engine::SceneManager>().loadScene("Forest", engine::LoadMode::Additive);
    w.frame();
    EXPECT_NE(w.world.find("PackTree"), nullptr);
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(ContentCacheTest, AStoredPackIsServedAtOnceWithoutARequestUntilTheCacheIsCleared) {
    server.serve("level.zip", pack);
    const auto first = fetch("level.zip");
    ASSERT_TRUE(finish(*first));
    {
        // Another run of the game on the same cache: nothing is asked of the server.
        const auto again = anotherRun(dir / "cache", engine::NetworkReachability::NotReachable);
        auto& cache = again->world.service<engine::ContentCache>();
        const auto request = cache.fetch(server.url("level.zip"), 1);
        ASSERT_TRUE(request->isDone());
        ASSERT_TRUE(request->pack());
        EXPECT_TRUE(request->fromCache());
        EXPECT_EQ(request->progress(), 1.0f);
        EXPECT_EQ(server.requests("level.zip"), 1);
        EXPECT_EQ(request->pack()->folder(), first->pack()->folder());

        // Unloaded before the clear, because an open pack is handed out again without a look at
        // the disk, as the first world's is further down.
        request->pack()->unload();
        EXPECT_TRUE(cache.clear());
        const auto afterClear = cache.fetch(server.url("level.zip"), 1);
        EXPECT_TRUE(afterClear->isDone()) << "the network is unreachable";
        EXPECT_FALSE(afterClear->pack());
        EXPECT_NE(afterClear->error().find("unreachable"), std::string::npos);
    }
    // The first world's pack is still open, so it is shared; once unloaded, the cleared cache
    // has to download again.
    EXPECT_EQ(fetch("level.zip")->pack(), first->pack());
    first->pack()->unload();
    const auto request = fetch("level.zip");
    EXPECT_FALSE(request->isDone());
    ASSERT_TRUE(finish(*request));
    EXPECT_TRUE(request->pack());
    // One request for the first fetch and one after the unload. The fetch that shared the open
    // pack added none.
    EXPECT_EQ(server.requests("level.zip"), 2);
}

TEST_F(ContentCacheTest, ASecondFetchWhileTheFirstRunsSharesItsDownload) {
    server.serve("level.zip", pack, Behaviour::Gated);
    // Ten bytes are too few to finish the pack, so the first download is sure to be running when
    // the second fetch comes.
    server.allowBytes(10);
    const auto first = fetch("level.zip");
    w.frames(3);
    const auto second = fetch("level.zip");
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache().downloadsInFlight(), 1u);
    server.allowBytes(pack.size());
    ASSERT_TRUE(finish(*first));
    EXPECT_TRUE(second->pack());
    EXPECT_EQ(server.requests("level.zip"), 1);
}

TEST_F(ContentCacheTest, ADroppedConnectionResumesWithARangeAndThePackIsByteIdentical) {
    // The range asked for after a drop half-way. For a pack of 1001 bytes it would be
    // "bytes=500-": the first 500 are kept and the rest is open-ended.
    const std::string resume = "bytes=" + std::to_string(pack.size() / 2) + "-";
    const struct {
        const char* path;
        Behaviour behaviour;
        // The range of each request in order, with an empty string for a request that had none. A
        // resumed download takes two requests. A refused range takes three: the whole, the rest,
        // then the whole again.
        std::vector<std::string> ranges;
    } cases[] = {
        {"resumes.zip", Behaviour::DropHalfwayOnce, {"", resume}},
        // A server that answers the range with the whole pack: the download starts over.
        {"restarts.zip", Behaviour::DropHalfwayThenIgnoreRange, {"", resume, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path;
        server.serve(path, pack, c.behaviour);
        const auto request = fetch(path);
        ASSERT_TRUE(finish(*request));
        ASSERT_TRUE(request->pack()) << request->error();
        EXPECT_EQ(server.ranges(path), c.ranges);
        // The count must equal the pack even after a restart: bytes thrown away do not stay in it.
        EXPECT_EQ(request->bytesDownloaded(), pack.size());
        EXPECT_EQ(test::readFile(cache().entryFolder(server.url(path), 1) / "pack.zip"), pack);
    }
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(ContentCacheTest, ABytesPerFrameLimitSpreadsADownloadOverFrames) {
    constexpr std::uint64_t kBudget = 8 * 1024;
    // libcurl hands data over in pieces of at most this much; the limit is checked between them.
    constexpr std::uint64_t kLargestPiece = 16 * 1024;
    engine::PackWriter writer = test::scenePackWriter("scenes/Forest.json");
    // A fixed seed gives the same payload on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::string payload(200'000, '\0');
    for (char& byte : payload) {
        byte = static_cast<char>(random());
    }
    writer.add("big.bin", payload, false);
    const std::string big = test::packBytes(writer, test::testKey(1), dir.path());
    // If the payload were compressed away, the pack could fit into a frame or two and the limit
    // would not show.
    ASSERT_GT(big.size(), payload.size()) << "random bytes do not shrink";
    auto settings = test::testSettings(dir / "cache");
    settings.maxBytesPerFrame = kBudget;
    cache().setSettings(settings);
    server.serve("big.zip", big);

    const auto request = fetch("big.zip");
    std::uint64_t before = 0, largestStep = 0;
    int frames = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request->isDone() && std::chrono::steady_clock::now() < giveUp) {
        w.frame();
        ++frames;
        // The bytes that arrived in this one frame; the largest such step is held against the
        // limit below.
        largestStep = std::max(largestStep, request->bytesDownloaded() - before);
        before = request->bytesDownloaded();
    }
    ASSERT_TRUE(request->pack()) << request->error();
    // A frame may go over its budget by one piece: with 8191 bytes taken it is still under 8192,
    // and a piece of 16384 brings it to 24575, within the 24576 allowed here.
    EXPECT_LE(largestStep, kBudget + kLargestPiece);
    // The fewest frames possible if each took the largest step. For 200000 bytes that is 200000 /
    // 24576, or 8 in whole numbers.
    EXPECT_GE(frames, static_cast<int>(big.size() / (kBudget + kLargestPiece)));
    EXPECT_EQ(test::readFile(cache().entryFolder(server.url("big.zip"), 1) / "pack.zip"), big);
}

TEST_F(ContentCacheTest, RefusedPacksAreLoggedOnceAndNeverStoredOrServed) {
    const std::string tampered = test::tamperedPackBytes(dir.path());
    // Signed with the accepted key, so the refusal must come from the path of the added file and
    // not from the signature.
    engine::PackWriter escaping = test::scenePackWriter("scenes/Forest.json");
    escaping.add("../escaped.json", "{}", false);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"tampered", tampered, "tampered"},
        {"escaping", test::packBytes(escaping, test::testKey(1), dir.path()), "would land outside"},
        {"other-key",
         test::packBytes(test::scenePackWriter("scenes/Forest.json"), test::testKey(2), dir.path()),
         "not from a trusted publisher key"},
        {"truncated", pack.substr(0, pack.size() - 30), "not a readable zip archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(c.name, c.bytes);
        // The log carries over from case to case, so each case counts from where the last one left
        // it.
        const std::size_t before = errorLines();
        const auto request = fetch(c.name);
        ASSERT_TRUE(finish(*request));
        EXPECT_FALSE(request->pack());
        EXPECT_NE(request->error().find(c.message), std::string::npos) << request->error();
        EXPECT_TRUE(w.log().contains(std::string("was refused: ")));
        EXPECT_EQ(errorLines(), before + 2) << "the refusal, and the fetch that yields nothing";
        const auto folder = cache().entryFolder(server.url(c.name), 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "pack.zip"));
        EXPECT_FALSE(std::filesystem::exists(folder / "files"));
        // Where "../escaped.json" would land depends on the folder it is resolved from: one level
        // above the entry folder is the cache itself, one level above its "files" is the entry
        // folder. Both are checked.
        EXPECT_FALSE(std::filesystem::exists(dir / "cache/escaped.json"));
        EXPECT_FALSE(std::filesystem::exists(folder / "escaped.json"));
    }
}

TEST_F(ContentCacheTest, AStoredCopyThatWasTamperedWithIsDeletedAndFetchedAgain) {
    server.serve("level.zip", pack);
    const auto first = fetch("level.zip");
    ASSERT_TRUE(finish(*first));
    // While the pack is open a fetch would share it and not read the stored file. Unloading it
    // forces the next fetch to check the copy on disk.
    first->pack()->unload();
    const auto stored = cache().entryFolder(server.url("level.zip"), 1) / "pack.zip";
    test::writeFile(stored, test::tamperedPackBytes(dir.path()));

    const auto again = fetch("level.zip");
    EXPECT_FALSE(again->isDone()) << "the stored copy was refused, so it downloads";
    EXPECT_TRUE(w.log().contains("the stored copy is deleted"));
    ASSERT_TRUE(finish(*again));
    EXPECT_TRUE(again->pack());
    // The fresh download has replaced the altered bytes under the same name.
    EXPECT_EQ(test::readFile(stored), pack);
}

TEST_F(ContentCacheTest, FailedDownloadsEndInBoundedTimeWithAClearError) {
    auto settings = test::testSettings(dir / "cache");
    // Two tries instead of the test default, so that the server which does not answer is given up
    // sooner.
    settings.maxAttempts = 2;
    settings.limits.maxPackBytes = 1000;
    cache().setSettings(settings);
    server.serve("silent.zip", pack, Behaviour::NeverAnswer);
    server.serve("huge.zip", std::string(5000, 'z'));
    const struct {
        std::string path;
        const char* message;
        int requests;
    } cases[] = {
        {"missing.zip", "the server answered 404", 0},
        {"silent.zip", "gave up after 2 tries", 2},
        {"huge.zip", "over the size limit", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = fetch(c.path);
        ASSERT_TRUE(finish(*request)) << "still waiting";
        EXPECT_FALSE(request->pack());
        EXPECT_NE(request->error().find(c.message), std::string::npos) << request->error();
        EXPECT_EQ(server.requests(c.path), c.requests);
        EXPECT_TRUE(w.log().contains("could not fetch the pack from " + server.url(c.path)));
        const auto folder = cache().entryFolder(server.url(c.path), 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "pack.zip"));
        // The entry folder may have been created for the download, but then it must be empty.
        EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder))
            << "no partial download is left";
    }
}

TEST_F(ContentCacheTest, ANothingListeningAddressIsRetriedAFewTimesThenGivenUp) {
    std::string unused;
    {
        // A server that lives just long enough to give an address. After the block nothing listens
        // on its port, so connections are refused.
        test::PackHttpServer gone;
        unused = gone.url("level.zip");
    }
    const auto request = cache().fetch(unused, 1);
    ASSERT_TRUE(finish(*request));
    EXPECT_FALSE(request->pack());
    EXPECT_NE(request->error().find("gave up after 3 tries"), std::string::npos)
        << request->error();
}

TEST_F(ContentCacheTest, WithTheNetworkUnreachableNothingIsRequested) {
    server.serve("level.zip", pack);
    w.world.service<engine::Reachability>().setOverride(engine::NetworkReachability::NotReachable);
    const auto request = fetch("level.zip");
    EXPECT_TRUE(request->isDone());
    EXPECT_FALSE(request->pack());
    // The request is already done; these frames give a download started by mistake the chance to
    // reach the server, which does have the pack.
    w.frames(5);
    EXPECT_EQ(server.requests("level.zip"), 0);
    EXPECT_EQ(errorLines(), 0u) << "being offline is not an engine error";
}

TEST_F(ContentCacheTest, APackThatArrivedWholeIsStoredEvenWhenTheWorldEndsBeforeItsCheck) {
    // Big enough (and not compressible) for its check to outlast many frames.
    engine::PackWriter writer = test::scenePackWriter("scenes/Forest.json");
    std::mt19937 random(7);
    std::string noise(8'000'000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    writer.add("textures/noise.bin", std::move(noise), false);
    const std::string big = test::packBytes(writer, test::testKey(1), dir.path());
    server.serve("level.zip", big);
    std::filesystem::path folder;
    {
        // Uses a cache folder of its own and is declared in this block, so its world ends at the
        // closing brace while the folder's path lives on outside.
        const auto run = anotherRun(dir / "other-cache",
                                    engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        auto& cache = run->world.service<engine::ContentCache>();
        const auto request = cache.fetch(server.url("level.zip"), 1);
        folder = cache.entryFolder(server.url("level.zip"), 1);
        // Until the whole pack is being checked (off the main thread, from a file it writes
        // first); the world ends before a frame takes the check's result.
        auto checking = [&] {
            std::error_code ec;
            // With the error code passed in, a folder that does not exist yet gives an empty
            // iteration instead of an exception, and the answer is simply "not yet".
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                if (entry.path().extension() == ".part") {
                    return true;
                }
            }
            return false;
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Also stops when the request finishes, so a check that was too quick to catch fails the
        // assertion below and does not use up the 30 seconds.
        while (!checking() && !request->isDone() && std::chrono::steady_clock::now() < giveUp) {
            run->frame();
        }
        ASSERT_FALSE(request->isDone()) << "the pack was checked within the frame";
    }
    // Read straight after the world's end, with no waiting: the shutdown must not return before
    // the checked pack is in place and its temporary file is gone.
    EXPECT_EQ(test::readFile(folder / "pack.zip"), big);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

/// What a request showed after each frame, from its fetch until it was done.
std::vector<engine::FetchState> statesUntilDone(test::TestWorld& w, const engine::FetchRequest& r,
                                                const std::function<void(int)>& eachFrame) {
    // The state right after the fetch comes first, so the list is one longer than the number of
    // frames run.
    std::vector<engine::FetchState> states{r.state()};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int frame = 0; !r.isDone() && std::chrono::steady_clock::now() < giveUp; ++frame) {
        // Runs before the frame is stepped, so what it does in frame n is already there for that
        // frame. The replay relies on this to repeat a call at the same point.
        eachFrame(frame);
        w.frame();
        states.push_back(r.state());
    }
    return states;
}

TEST_F(ContentCacheTest, ACacheHeldToARecordingShowsWhatTheRecordedOneShowedFrameByFrame) {
    // The recorded run: the pack let out a quarter at a time, with a second fetch sharing the
    // download half-way.
    server.serve("level.zip", pack, Behaviour::Gated);
    // Switched on before the fetch, since the fetch itself has to be among the recorded events.
    cache().keepEvents();
    const auto recorded = fetch("level.zip");
    std::shared_ptr<engine::FetchRequest> second;
    int secondAt = -1;
    // Rounded up so that four quarters cover the pack: 1001 bytes give 251, and 4 * 251 = 1004.
    // The allowance is capped at the pack's size.
    const std::uint64_t quarter = pack.size() / 4 + 1;
    const std::vector<engine::FetchState> shown = statesUntilDone(w, *recorded, [&](int frame) {
        // The next quarter once the last one is in.
        server.allowBytes(std::min<std::uint64_t>(
            pack.size(), (recorded->bytesDownloaded() / quarter + 1) * quarter));
        if (!second && recorded->bytesDownloaded() > 0) {
            second = fetch("level.zip");
            secondAt = frame;
        }
        // Gives the server's side time to send; without it frames would spin by, adding many
        // identical states.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(recorded->pack());
    ASSERT_EQ(second, recorded);
    const std::vector<engine::ContentEvent> events = cache().takeEvents();
    ASSERT_GE(events.size(), 4u) << "two fetches and the polls that moved the download";
    // The recording must hold a half-way state. Without one, a replay that showed the pack
    // arriving at once would look the same.
    bool partial = false;
    for (const engine::FetchState& s : shown) {
        partial = partial || (s.bytes > 0 && s.bytes < pack.size());
    }
    ASSERT_TRUE(partial) << "no frame saw part of the pack";

    // The replay: a cold cache whose own server hands the pack over at once.
    test::PackHttpServer fast;
    fast.serve("copy.zip", pack);
    const auto replay =
        anotherRun(dir / "replay-cache", engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    auto& held = replay->world.service<engine::ContentCache>();
    engine::ContentSettings settings = held.settings();
    // The replay asks for the recorded address, so its calls match the events, while the bytes
    // come from the second server.
    settings.mirrors = {{server.url("level.zip"), fast.url("copy.zip")}};
    held.setSettings(settings);
    held.holdTo(events);
    held.keepEvents();
    const auto request = held.fetch(server.url("level.zip"), 1);
    std::shared_ptr<engine::FetchRequest> secondAgain;
    const std::vector<engine::FetchState> replayed =
        statesUntilDone(*replay, *request, [&](int frame) {
            // Repeats the second fetch in the same frame as in the recording; in another frame it
            // would not match the recorded events.
            if (frame == secondAt) {
                secondAgain = held.fetch(server.url("level.zip"), 1);
            }
        });
    // The fast server sends everything at once, yet the states must follow the recorded quarters:
    // a held cache shows the recording's progress and not its own.
    EXPECT_EQ(replayed, shown);
    EXPECT_EQ(secondAgain, request);
    EXPECT_EQ(held.holdFault(), "");
    ASSERT_TRUE(request->pack());
    EXPECT_EQ(request->pack()->scenePaths(), recorded->pack()->scenePaths());
    EXPECT_EQ(held.takeEvents(), events) << "a replay keeps what it was held to";
    EXPECT_EQ(server.requests("level.zip"), 1) << "the replay fetched from its own mirror";
    EXPECT_EQ(fast.requests("copy.zip"), 1);
}

TEST_F(ContentCacheTest, AHeldCacheNamesTheFirstCallThatTheRecordingDoesNotHave) {
    server.serve("level.zip", pack);
    cache().keepEvents();
    // The recorded run is one fetch made before the first frame, then the polls that brought the
    // pack in. Each case below departs from it in one way.
    ASSERT_TRUE(finish(*fetch("level.zip")));
    const std::vector<engine::ContentEvent> events = cache().takeEvents();
    const std::string address = server.url("level.zip");

    const struct {
        const char* name;
        // What the replayed game does, frame by frame, until the fault.
        std::function<void(test::TestWorld&, engine::ContentCache&)> play;
        const char* says;
    } cases[] = {
        {"a fetch a frame late",
         [&](test::TestWorld& r, engine::ContentCache& c) {
             // The frame itself is the departure: the recording has the fetch ahead of it, so the
             // fetch that follows comes too late.
             r.frame();
             c.fetch(address, 1);
         },
         "the recording has a fetch of"},
        {"another version", [&](test::TestWorld&, engine::ContentCache& c) { c.fetch(address, 2); },
         "(version 2); the recording has next a fetch of"},
        {"a clear instead", [&](test::TestWorld&, engine::ContentCache& c) { c.clear(); },
         "asked the content cache for a clear; the recording has next a fetch"},
        {"no fetch at all", [&](test::TestWorld& r, engine::ContentCache&) { r.frames(2); },
         "which the game did not ask for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto replay =
            anotherRun(dir / "replay-cache", engine::NetworkReachability::NotReachable);
        auto& held = replay->world.service<engine::ContentCache>();
        held.holdTo(events);
        c.play(*replay, held);
        EXPECT_NE(held.holdFault().find(c.says), std::string::npos) << held.holdFault();
    }
}

TEST(Reachability, AnOverrideWinsUntilItIsLiftedThenTheInterfacesAreReadAgain) {
    test::TestWorld w;
    auto& reachability = w.world.service<engine::Reachability>();
    for (const auto state : {engine::NetworkReachability::NotReachable,
                             engine::NetworkReachability::ReachableViaCarrierDataNetwork,
                             engine::NetworkReachability::ReachableViaLocalAreaNetwork}) {
        reachability.setOverride(state);
        EXPECT_EQ(reachability.current(), state);
    }
    reachability.setOverride(std::nullopt);
    // What the interfaces report depends on the machine, so the result is compared with a direct
    // reading and not with a fixed value.
    EXPECT_EQ(reachability.current(), engine::Reachability::fromInterfaces());
}

}  // namespace
