#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Sequence.h"
#include "engine/core/Value.h"

namespace engine {
class ContentPack;
class Slider;
class Text;
}  // namespace engine

/// Fetches the pack of a downloadable level through the engine's content cache, shows the
/// progress as a percentage and as megabytes against the fixed "/33 MB", and when the pack is
/// there hides the loading screen, shows the level's own objects and adds the pack's first scene
/// to the open level. Its buttons stop and resume the fetch, start it again, empty the cache and
/// go back to the menu; the level controller's panel buttons call `restart` on the way out.
///
/// Several runs of `LoadBundle2` may be under way at once; they share the display and
/// `assetBundle`. Runs that fetch the same address share one download, so they all end with the
/// same pack; its first scene is added to the level once, by the first run that opens it (a
/// later run logs the name and leaves the scene as it is). After `restart` the next run takes a
/// fresh pack (from the cache) and may open it again.
///
/// A fetch that completes with the network reachable but yields no pack (a refused or failed
/// download) leaves the level objects shown and opens nothing; the cache has written why to the
/// engine log.
class AssetDownloader : public engine::Component {
  public:
    /// No operation reads it.
    engine::Vec3 spawnPos{0.0f};
    std::string url2;
    engine::ObjectRef levelObjects;
    engine::ObjectRef loadingScreen;
    engine::ObjectRef LoadingProgressPanel;
    engine::Ref<engine::Text> DownloadSize;
    engine::Ref<engine::Text> DownloadPercent;
    /// Its range is expected to be 0 to 100.
    engine::Ref<engine::Slider> slider;
    engine::ObjectRef ErrorPanel;
    bool stop = false;
    /// The fetched pack; empty at first.
    std::shared_ptr<engine::ContentPack> assetBundle;

    void onCreate() override;

    void Load();
    void stopDonwloading();
    void ResumeDownload();
    engine::Sequence LoadBundle2();
    void clear();
    void restart();
    void HomeButton();

    /// The percentage shown for `progress` (0 to 1): everything above 88 shows as 100.
    static float percentShown(float progress);
    /// Whole decimal megabytes of `bytes`, the remainder dropped.
    static float megabytesShown(std::uint64_t bytes);

  private:
    bool reachable() const;
    void openLevel();

    // The pack whose first scene was added to the level.
    std::weak_ptr<engine::ContentPack> opened_;
};
