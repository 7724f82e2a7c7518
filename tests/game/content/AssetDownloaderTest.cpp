/*
 * Drives AssetDownloader through complete runs against a local HTTP server: fetching a pack,
 * showing progress, opening the pack's scene, and handling lost networks, refused packs, stops and
 * restarts. The fixture builds a pack and serves it whole or only up to an allowed byte count,
 * while DownloadLevel builds a world whose downloader begins its first run on creation. Frames
 * must be stepped for a run to advance, and downloads proceed in real time, so the waiting helpers
 * step frames until a condition holds. Levels in one test share a cache folder, which is how a
 * pack stored by one is found by the next.
 */
#include "game/content/AssetDownloader.h"

#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/content/ContentCache.h"
#include "engine/content/ContentPack.h"
#include "engine/content/Reachability.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/support/PackHttpServer.h"
#include "tests/support/TestPacks.h"
#include "tests/support/TestWorld.h"

namespace {

using Behaviour = test::PackHttpServer::Behaviour;

// An asynchronous load reads, parses, checks and builds a small scene in this many frames.
constexpr int kSceneLoadFrames = 5;

/// A downloadable level as its scene sets it up: the level's own objects (inactive), the loading
/// screen with its progress panel (inactive), the labels, a 0-100 slider and the error panel,
/// and the AssetDownloader, whose first run starts when it is created. The content cache lives
/// in `cache`; the network is reachable unless a test says otherwise.
struct DownloadLevel {
    // The network state and the cache settings are set before the downloader exists, because its
    // first run uses both. That run also needs url2 and the panels, which are assigned only after
    // addComponent; the build scope holds the run back until the constructor ends. A stored pack
    // can therefore be open already when the constructor returns.
    DownloadLevel(const std::filesystem::path& cache, const std::string& url,
                  engine::NetworkReachability network =
                      engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
        w.world.service<engine::Reachability>().setOverride(network);
        w.world.service<engine::ContentCache>().setSettings(test::testSettings(cache));
        engine::World::BuildScope scope(w.world);
        levelObjects = &w.object("level objects");
        levelObjects->setActive(false);
        loadingScreen = &w.object("loading screen");
        progressPanel = &w.object("progress panel", loadingScreen);
        progressPanel->setActive(false);
        size = &w.object("size", progressPanel).addComponent<engine::Text>();
        percent = &w.object("percent", progressPanel).addComponent<engine::Text>();
        slider = &w.object("slider", progressPanel).addComponent<engine::Slider>();
        slider->maxValue = 100.0f;
        errorPanel = &w.object("error panel", loadingScreen);
        errorPanel->setActive(false);
        downloader = &w.object("downloader").addComponent<AssetDownloader>();
        downloader->url2 = url;
        downloader->levelObjects = levelObjects;
        downloader->loadingScreen = loadingScreen;
        downloader->LoadingProgressPanel = progressPanel;
        downloader->DownloadSize = size;
        downloader->DownloadPercent = percent;
        downloader->slider = slider;
        downloader->ErrorPanel = errorPanel;
    }

    engine::ContentCache& cache() { return w.world.service<engine::ContentCache>(); }
    /// Steps frames until the download under way has `bytes`, or is over.
    void untilFetched(std::uint64_t bytes) {
        // The limit is wall-clock time, since the server's bytes do not arrive in step with
        // simulated frames. Reaching it only ends the loop; the failure then shows up in the
        // caller's own expectations.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The in-flight check has to come first. While a download is under way, fetch() with the
        // same url and version joins it, and asking after it had ended could begin work that the
        // test did not intend.
        while (cache().downloadsInFlight() > 0 &&
               cache().fetch(downloader->url2, 1)->bytesDownloaded() < bytes &&
               std::chrono::steady_clock::now() < giveUp) {
            w.frame();
        }
    }
    /// Steps frames until no download is under way and the pack's scene had time to load.
    void untilSettled() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (cache().downloadsInFlight() > 0 && std::chrono::steady_clock::now() < giveUp) {
            w.frame();
        }
        // The end of the download is only the start of the scene load, so a test that looked for
        // the scene without these frames would look too early.
        w.frames(kSceneLoadFrames);
    }
    bool sceneOpen(const std::string& name) {
        for (const auto& scene : w.world.service<engine::SceneManager>().openScenes()) {
            if (scene.name == name) {
                return true;
            }
        }
        return false;
    }
    int objectsNamed(const std::string& name) const {
        int count = 0;
        for (const auto& object : w.world.objects()) {
            // Empty entries in the object list are skipped before the name is read.
            count += object && object->name() == name ? 1 : 0;
        }
        return count;
    }

    test::TestWorld w;
    engine::GameObject* levelObjects;
    engine::GameObject* loadingScreen;
    engine::GameObject* progressPanel;
    engine::Text* size;
    engine::Text* percent;
    engine::Slider* slider;
    engine::GameObject* errorPanel;
    AssetDownloader* downloader;
};

class AssetDownloaderTest : public ::testing::Test {
  protected:
    AssetDownloaderTest() {
        // The scene sits two folders deep in the pack, so the tests can tell its file stem,
        // "Forest", from its full entry path.
        pack =
            test::packBytes(test::scenePackWriter("x/y/Forest.json"), test::testKey(1), dir.path());
    }
    std::filesystem::path cacheDir() const { return dir / "cache"; }
    /// Fetches `path` once in a world of its own, so that the pack is stored.
    void store(const std::string& path) {
        // The level and its world are gone when this returns, but the stored pack stays in the
        // cache folder for later levels of the same test. A failed ASSERT leaves only this
        // function, and the calling test goes on.
        DownloadLevel level(cacheDir(), server.url(path));
        level.untilSettled();
        ASSERT_TRUE(level.downloader->assetBundle);
    }

    /// A level whose pack is being served slowly: `fetched` bytes of it are there.
    std::unique_ptr<DownloadLevel> levelPartway(std::uint64_t fetched) {
        server.serve("level.zip", pack, Behaviour::Gated);
        // The allowance is set before the level exists because the download begins with it. It has
        // to be smaller than the pack, or the download would finish and the level would not be
        // partway.
        server.allowBytes(fetched);
        auto level = std::make_unique<DownloadLevel>(cacheDir(), server.url("level.zip"));
        level->untilFetched(fetched);
        return level;
    }

    test::TempDir dir;
    test::PackHttpServer server;
    std::string pack;
};

TEST_F(AssetDownloaderTest, ProgressShowsPercentAbove88As100AndWholeMegabytesOf33) {
    const std::string big(34'000'000, 'b');
    server.serve("hundred", std::string(100, 'h'), Behaviour::Gated);
    server.serve("big", big, Behaviour::Gated);
    const struct {
        const char* path;
        std::uint64_t fetched;
        const char* percent;
        float slider;
        const char* size;
    } cases[] = {
        {"hundred", 50, "50.00%", 50.0f, "0/33 MB"},
        {"hundred", 89, "100.00%", 100.0f, "0/33 MB"},
        {"hundred", 88, "88.00%", 88.0f, "0/33 MB"},
        {"big", 999'999, "2.94%", 999'999 / 340'000.0f, "0/33 MB"},
        {"big", 1'000'000, "2.94%", 1'000'000 / 340'000.0f, "1/33 MB"},
        {"big", 33'500'000, "100.00%", 100.0f, "33/33 MB"},
    };
    // For "big" the total is 34,000,000 bytes, so 999,999 bytes are 999,999 / 340,000 = 2.94 %,
    // and 33,500,000 are 98.5 %, shown as 100. For "hundred", 88 bytes still show as 88 while 89
    // jump to 100. Megabytes are cut down to whole millions: 999,999 gives 0 and 1,000,000 gives
    // 1. The "/33 MB" part is fixed text, the same for the 100-byte file.
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} of {}", c.fetched, c.path));
        server.allowBytes(c.fetched);
        // A new level per row starts its own fetch from zero, so the 88-byte row can follow the
        // 89-byte row without seeing its bytes.
        DownloadLevel level(cacheDir(), server.url(c.path));
        level.untilFetched(c.fetched);
        // The bytes may have arrived after the run's last look at them, so one more frame brings
        // the display up to date.
        level.w.frame();
        EXPECT_TRUE(level.progressPanel->activeSelf());
        EXPECT_FALSE(level.levelObjects->activeSelf());
        EXPECT_EQ(level.percent->text, c.percent);
        EXPECT_NEAR(level.slider->value, c.slider, 1e-3f);
        EXPECT_EQ(level.size->text, c.size);
        // Takes the characters before the slash, so "33/33 MB" gives "33", the text expected on
        // the last log line.
        const std::string megabytes(c.size, std::string_view(c.size).find('/'));
        EXPECT_EQ(level.w.log().lines().back().text, megabytes) << "the megabyte number is logged";
    }
}

TEST_F(AssetDownloaderTest, TheFetchedPacksFirstSceneIsAddedByItsFileStem) {
    server.serve("level.zip", pack);
    DownloadLevel level(cacheDir(), server.url("level.zip"));
    level.untilSettled();
    ASSERT_TRUE(level.downloader->assetBundle);
    EXPECT_FALSE(level.loadingScreen->activeSelf());
    EXPECT_TRUE(level.levelObjects->activeSelf());
    EXPECT_TRUE(level.w.log().contains("Forest"));
    EXPECT_TRUE(level.sceneOpen("Forest"));
    // The scene being listed as open is not enough; its content must have been built too, and
    // exactly once.
    EXPECT_EQ(level.objectsNamed("PackTree"), 1);
    EXPECT_EQ(level.w.world.service<engine::SceneManager>().activeSceneName(), "")
        << "added to the open level, which stays the active scene";
    EXPECT_EQ(level.w.log().count("ERROR"), 0u);
}

TEST_F(AssetDownloaderTest, AStoredPackOpensAtOnceWithoutARequestOnlineOrOffline) {
    server.serve("level.zip", pack);
    store("level.zip");
    for (const auto network : {engine::NetworkReachability::ReachableViaCarrierDataNetwork,
                               engine::NetworkReachability::NotReachable}) {
        SCOPED_TRACE(static_cast<int>(network));
        DownloadLevel level(cacheDir(), server.url("level.zip"), network);
        // No frame has been stepped yet: with a stored pack the run gets through its download part
        // inside the constructor, so the progress panel has had no reason to appear.
        EXPECT_TRUE(level.downloader->assetBundle) << "the request was done at the first check";
        EXPECT_FALSE(level.progressPanel->activeSelf());
        EXPECT_FALSE(level.loadingScreen->activeSelf());
        EXPECT_TRUE(level.levelObjects->activeSelf());
        // Only the scene load still takes frames; the pack itself is already there.
        level.w.frames(kSceneLoadFrames);
        EXPECT_TRUE(level.sceneOpen("Forest"));
        EXPECT_EQ(level.w.log().count("ERROR"), 0u);
    }
    // The single request is the one made by store(); neither level in the loop added another.
    EXPECT_EQ(server.requests("level.zip"), 1);
}

TEST_F(AssetDownloaderTest, OfflineWithNothingStoredTheErrorPanelShowsWithErrorAndItsNull) {
    server.serve("level.zip", pack);
    DownloadLevel level(cacheDir(), server.url("level.zip"),
                        engine::NetworkReachability::NotReachable);
    // With nothing stored and no network, the run goes through its error and its end within these
    // two frames. The loading screen stays up because the error panel is a child of it.
    level.w.frames(2);
    EXPECT_TRUE(level.errorPanel->activeSelf());
    EXPECT_TRUE(level.loadingScreen->activeSelf());
    EXPECT_FALSE(level.levelObjects->activeSelf());
    EXPECT_EQ(level.w.log().count("ERROR"), 1u);
    EXPECT_EQ(level.w.log().count("ITS NULL"), 1u);
    EXPECT_FALSE(level.downloader->assetBundle);
    EXPECT_EQ(server.requests("level.zip"), 0);
}

TEST_F(AssetDownloaderTest, LosingTheNetworkMidFetchShowsTheErrorTwiceThenItsNull) {
    auto partway = levelPartway(100);
    DownloadLevel& level = *partway;
    level.w.world.service<engine::Reachability>().setOverride(
        engine::NetworkReachability::NotReachable);
    // The frame that notices the loss shows the panel and logs the first ERROR, but does not end
    // the run yet.
    level.w.frame();
    EXPECT_TRUE(level.errorPanel->activeSelf());
    EXPECT_EQ(level.w.log().count("ERROR"), 1u);
    EXPECT_EQ(level.w.log().count("ITS NULL"), 0u);
    level.w.frame();
    const auto& lines = level.w.log().lines();
    // The size is unsigned, so the subtractions below would wrap round with fewer than three
    // lines; the ASSERT stops the test before that.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].text, "ERROR");
    EXPECT_EQ(lines[lines.size() - 2].text, "ERROR");
    EXPECT_EQ(lines[lines.size() - 1].text, "ITS NULL");
    EXPECT_TRUE(level.loadingScreen->activeSelf());
    EXPECT_FALSE(level.levelObjects->activeSelf());
    // Further frames must not log again, which a run still looping over the lost network would do.
    level.w.frames(5);
    EXPECT_EQ(level.w.log().count("ITS NULL"), 1u) << "the run has ended";
}

TEST_F(AssetDownloaderTest, StopFreezesTheDisplayAndResumeCarriesOnFromTheCache) {
    auto partway = levelPartway(100);
    DownloadLevel& level = *partway;
    level.w.frame();
    // This matches the display only up to 88 %, above which it shows 100. The 500-byte figure
    // further down therefore needs a pack of at least 569 bytes: 500 / 569 is 87.9 %, whereas 500
    // / 568 is already 88.03 %.
    const std::string shownAt100 = fmt::format("{:.2f}%", 100.0 * 100 / pack.size());
    EXPECT_EQ(level.percent->text, shownAt100);

    level.downloader->stopDonwloading();
    EXPECT_TRUE(level.downloader->stop);
    // The run updates the display once more as it sees the mark. The server still allows only 100
    // bytes here, so that last update leaves the text as it was; raising the allowance before this
    // frame could change it.
    level.w.frame();
    server.allowBytes(500);
    // The cache goes on downloading although the run has stopped, so the byte count reaches 500
    // while the label still shows the share for 100.
    level.untilFetched(500);
    level.w.frames(3);
    EXPECT_EQ(level.percent->text, shownAt100) << "no update after the one that saw the mark";
    EXPECT_TRUE(level.loadingScreen->activeSelf());

    level.downloader->ResumeDownload();
    EXPECT_FALSE(level.downloader->stop);
    // No frame lies between the call and this check: the resumed run updates the display at once,
    // and it picks up the 500 bytes the cache has gathered meanwhile.
    EXPECT_EQ(level.percent->text, fmt::format("{:.2f}%", 100.0 * 500 / pack.size()));
    server.allowBytes(pack.size());
    level.untilSettled();
    EXPECT_TRUE(level.sceneOpen("Forest"));
    EXPECT_EQ(level.objectsNamed("PackTree"), 1);
    EXPECT_EQ(server.requests("level.zip"), 1) << "the runs shared one download";
}

TEST_F(AssetDownloaderTest, SeveralRunsShareTheDisplayTheDownloadAndOpenTheSceneOnce) {
    auto partway = levelPartway(10);
    DownloadLevel& level = *partway;
    // These two runs join the one begun at creation, making three on the same fields and the same
    // download.
    level.downloader->Load();
    level.downloader->Load();
    // Counted after both Load() calls, so that lines they log immediately are not taken for this
    // frame's updates.
    const std::size_t before = level.w.log().lines().size();
    level.w.frame();
    const auto& lines = level.w.log().lines();
    EXPECT_EQ(lines.size() - before, 3u) << "three runs, one update each this frame";
    // Ten bytes are less than a million, so the whole-megabyte number logged is 0.
    EXPECT_EQ(lines.back().text, "0");
    server.allowBytes(pack.size());
    level.untilSettled();
    // All three runs get as far as logging the scene's name, yet the scene's object exists once,
    // so only one of them opened it.
    EXPECT_EQ(level.w.log().count("Forest"), 3u);
    EXPECT_EQ(level.objectsNamed("PackTree"), 1);
    EXPECT_EQ(server.requests("level.zip"), 1);
}

TEST_F(AssetDownloaderTest, RestartUnloadsThePackWithItsObjectsAndDoesNothingWithoutOne) {
    auto partway = levelPartway(10);
    DownloadLevel& level = *partway;
    const std::size_t scenesBefore =
        level.w.world.service<engine::SceneManager>().openScenes().size();
    // No pack is held while the download is under way, so this call must leave the open scenes
    // alone and log no error.
    level.downloader->restart();
    level.w.frame();
    EXPECT_EQ(level.w.world.service<engine::SceneManager>().openScenes().size(), scenesBefore);
    EXPECT_EQ(level.w.log().errorCount(), 0u);

    server.allowBytes(pack.size());
    level.untilSettled();
    ASSERT_EQ(level.objectsNamed("PackTree"), 1);
    level.downloader->restart();
    level.w.frame();
    EXPECT_EQ(level.objectsNamed("PackTree"), 0);
    EXPECT_FALSE(level.sceneOpen("Forest"));
    // After the unload assetBundle still refers to the pack object, so testing the reference alone
    // does not tell whether a pack is loaded; the unloaded pack reports that it is no scene
    // bundle.
    EXPECT_FALSE(level.downloader->assetBundle->isSceneBundle());
    EXPECT_EQ(level.w.log().errorCount(), 0u);

    // The next run takes the pack from the cache again and may open it anew.
    level.downloader->Load();
    level.w.frames(kSceneLoadFrames);
    EXPECT_EQ(level.objectsNamed("PackTree"), 1);
    EXPECT_EQ(server.requests("level.zip"), 1);

    // Released while its scene is still loading: the scene never opens.
    level.downloader->restart();
    level.w.frame();
    level.downloader->Load();
    // One frame is fewer than the load needs, so the scene is still being read when restart()
    // releases the pack. The full count of frames afterwards gives a wrongly surviving load time
    // to show itself.
    level.w.frame();
    level.downloader->restart();
    level.w.frames(kSceneLoadFrames);
    EXPECT_EQ(level.objectsNamed("PackTree"), 0);
    EXPECT_FALSE(level.sceneOpen("Forest"));
    EXPECT_EQ(level.w.log().errorCount(), 0u);
}

TEST_F(AssetDownloaderTest, ARefusedPackOpensNothingButTheLevelObjectsAreShown) {
    server.serve("level.zip", test::tamperedPackBytes(dir.path()));
    DownloadLevel level(cacheDir(), server.url("level.zip"));
    level.untilSettled();
    EXPECT_FALSE(level.downloader->assetBundle);
    // A refusal is not treated like a lost network: the run still reaches its end, hides the
    // loading screen and shows the level without the pack's scene.
    EXPECT_TRUE(level.levelObjects->activeSelf());
    EXPECT_FALSE(level.loadingScreen->activeSelf());
    EXPECT_FALSE(level.sceneOpen("Forest"));
    EXPECT_EQ(level.objectsNamed("PackTree"), 0);
    EXPECT_TRUE(level.w.log().contains("was refused: the entry \"x/y/Forest.json\"") ||
                level.w.log().contains("was refused: the entry \"scenes/Forest.json\""));
}

TEST_F(AssetDownloaderTest, ClearEmptiesTheCacheSoTheNextRunDownloadsAgain) {
    server.serve("level.zip", pack);
    store("level.zip");
    DownloadLevel level(cacheDir(), server.url("level.zip"));
    level.w.frames(kSceneLoadFrames);
    // The pack is unloaded and a frame stepped before the cache is cleared, so the stored file is
    // no longer in use by this level.
    level.downloader->restart();
    level.w.frame();
    level.downloader->clear();
    // The version, 1, is part of the cache key and must match the one the downloader fetches with,
    // or the check would look at an unrelated folder.
    const auto folder = level.cache().entryFolder(server.url("level.zip"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "pack.zip"));
    level.downloader->Load();
    level.untilSettled();
    // One request came from store() and one from the Load() after clear(); the level's first run
    // used the stored pack and made none.
    EXPECT_EQ(server.requests("level.zip"), 2);
    EXPECT_TRUE(level.sceneOpen("Forest"));
}

TEST_F(AssetDownloaderTest, HomeButtonReplacesTheOpenScenesWithTheMainMenu) {
    server.serve("level.zip", pack);
    DownloadLevel level(cacheDir(), server.url("level.zip"));
    test::writeFile(dir / "MainMenu.json", test::sceneText("MenuRoot"));
    auto& scenes = level.w.world.service<engine::SceneManager>();
    // The menu must be registered under this name before the button is pressed, since the scene is
    // looked up by name.
    scenes.addScene("MainMenu", dir / "MainMenu.json");
    level.downloader->HomeButton();
    level.w.frame();
    EXPECT_EQ(scenes.activeSceneName(), "MainMenu");
    EXPECT_NE(level.w.world.find("MenuRoot"), nullptr);
    // The downloader's object went with the replaced scene, so the pointers held in level,
    // downloader among them, must not be used after this frame.
    EXPECT_EQ(level.w.world.find("downloader"), nullptr);
}

}  // namespace
