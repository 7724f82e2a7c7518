/*
 * Runs the download of a level pack as a sequence spread over frames, then opens the pack's scene
 * on top of the current level. onCreate and the operations Load, stopDonwloading and
 * ResumeDownload each start a new LoadBundle2 run; a run waits for the cache, polls the request,
 * takes the pack and hands over to openLevel. Runs affect each other through the shared stop flag
 * and assetBundle, while opened_ keeps a second run from adding the same scene again.
 */
#include "game/content/AssetDownloader.h"

#include <fmt/format.h>

#include "engine/content/ContentCache.h"
#include "engine/content/ContentPack.h"
#include "engine/content/FetchRequest.h"
#include "engine/content/Reachability.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace {

const engine::Registration<AssetDownloader> registration("AssetDownloader", [](auto& t) {
    t.field("spawnPos", &AssetDownloader::spawnPos);
    t.field("url2", &AssetDownloader::url2);
    t.field("levelObjects", &AssetDownloader::levelObjects);
    t.field("loadingScreen", &AssetDownloader::loadingScreen);
    t.field("LoadingProgressPanel", &AssetDownloader::LoadingProgressPanel);
    t.field("DownloadSize", &AssetDownloader::DownloadSize);
    t.field("DownloadPercent", &AssetDownloader::DownloadPercent);
    t.field("slider", &AssetDownloader::slider);
    t.field("ErrorPanel", &AssetDownloader::ErrorPanel);
    t.field("stop", &AssetDownloader::stop);

    t.op("Load", &AssetDownloader::Load);
    t.op("stopDonwloading", &AssetDownloader::stopDonwloading);
    t.op("ResumeDownload", &AssetDownloader::ResumeDownload);
    t.op("LoadBundle2", &AssetDownloader::LoadBundle2);
    t.op("clear", &AssetDownloader::clear);
    t.op("restart", &AssetDownloader::restart);
    t.op("HomeButton", &AssetDownloader::HomeButton);
});

// The pack is fetched through the cache under this version.
constexpr std::uint32_t kPackVersion = 1;

}  // namespace

void AssetDownloader::onCreate() {
    startSequence(LoadBundle2());
}

void AssetDownloader::Load() {
    startSequence(LoadBundle2());
}

void AssetDownloader::stopDonwloading() {
    // The flag is set before the new run starts, and a run already under way reads it on its next
    // pass and leaves its loop. The request itself is not cancelled here.
    stop = true;
    startSequence(LoadBundle2());
}

void AssetDownloader::ResumeDownload() {
    stop = false;
    startSequence(LoadBundle2());
}

void AssetDownloader::clear() {
    world().service<engine::ContentCache>().clear();
}

void AssetDownloader::restart() {
    if (assetBundle) {
        assetBundle->unload();
    }
}

void AssetDownloader::HomeButton() {
    world().service<engine::SceneManager>().loadScene("MainMenu", engine::LoadMode::Replace);
}

float AssetDownloader::percentShown(float progress) {
    const float percent = progress * 100.0f;
    // 0.5 gives 50 and is shown as it is; 0.9 gives 90 and is shown as 100.
    return percent > 88.0f ? 100.0f : percent;
}

float AssetDownloader::megabytesShown(std::uint64_t bytes) {
    // The integer division comes before the cast: 33,999,999 bytes give 33, not 34.
    return static_cast<float>(bytes / 1'000'000);
}

bool AssetDownloader::reachable() const {
    return world().service<engine::Reachability>().current() !=
           engine::NetworkReachability::NotReachable;
}

engine::Sequence AssetDownloader::LoadBundle2() {
    engine::World& w = world();
    auto& cache = w.service<engine::ContentCache>();
    while (!cache.ready()) {
        co_await engine::nextFrame();
    }
    const std::shared_ptr<engine::FetchRequest> request = cache.fetch(url2, kPackVersion);
    float megabytes = 0.0f;
    float percent = 0.0f;
    std::string percentText;
    while (!request->isDone()) {
        if (!assetBundle) {
            engine::setActive(LoadingProgressPanel, true);
        }
        if (!reachable()) {
            engine::setActive(ErrorPanel, true);
            w.log().info("ERROR");
            // The loop ends after one more frame, and the network is asked again below: if it is
            // back by then, the run carries on and waits for the request.
            co_await engine::nextFrame();
            break;
        }
        megabytes = megabytesShown(request->bytesDownloaded());
        percent = percentShown(request->progress());
        if (engine::Slider* bar = slider.get()) {
            bar->setValue(percent);
        }
        percentText = fmt::format("{:.2f}", percent);
        if (engine::Text* label = DownloadPercent.get()) {
            label->text = percentText + "%";
        }
        const std::string megabyteText = fmt::format("{:.0f}", megabytes);
        w.log().info(megabyteText);
        if (engine::Text* label = DownloadSize.get()) {
            label->text = megabyteText + "/33 MB";
        }
        if (stop) {
            break;
        }
        co_await engine::nextFrame();
    }

    // Reachable, the pack is taken once the request is done; unreachable, it is taken now and
    // its absence ends the run.
    const bool online = reachable();
    if (!online) {
        assetBundle = request->pack();
        if (!assetBundle) {
            engine::setActive(ErrorPanel, true);
            w.log().info("ERROR");
            w.log().info("ITS NULL");
            co_return;
        }
    }
    // This also covers a request that had finished before the loop was entered; while online, its
    // pack is then left untaken.
    if (stop) {
        co_return;
    }
    engine::setActive(loadingScreen, false);
    engine::setActive(levelObjects, true);
    // Needed for a run that left the loop early because the network dropped for a moment; one
    // whose request has finished passes straight through.
    while (!request->isDone()) {
        co_await engine::nextFrame();
    }
    if (online) {
        assetBundle = request->pack();
    }
    openLevel();
}

void AssetDownloader::openLevel() {
    if (!assetBundle || !assetBundle->isSceneBundle()) {
        return;
    }
    const std::string name = engine::ContentPack::sceneName(assetBundle->scenePaths().front());
    world().log().info(name);
    // An expired opened_ locks to null, which cannot equal the pack checked above, so a pack
    // loaded after the old one was released counts as new.
    if (opened_.lock() == assetBundle) {
        return;
    }
    // Held weakly, so this mark does not keep the pack alive.
    opened_ = assetBundle;
    world().service<engine::SceneManager>().loadSceneAsync(name, engine::LoadMode::Additive);
}
