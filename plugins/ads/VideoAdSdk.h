#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"
#include "plugins/ads/AdSimulator.h"

namespace ads {

/// Receives a shown video's outcome.
using ResultHandler = std::function<void(AdResult)>;

/// What a show call carries besides the placement.
struct ShowOptions {
    ResultHandler onResult;
};

/// The advertising SDK that plays full-screen videos, simulated: it answers readiness and
/// results as the world's AdSimulator says. Obtain it with world.service<VideoAdSdk>().
///
/// Until `initialize` has been called with a game identifier no video is ever ready. A video
/// that is shown plays for the simulation's `videoSeconds` of real time; its result handler runs
/// afterwards on the main thread, never in the frame of the show call. Showing while nothing is
/// ready shows nothing and reports Failed, likewise later.
class VideoAdSdk : public engine::Service {
  public:
    /// The placement a show call without a placement name plays.
    static constexpr std::string_view kDefaultPlacement = "defaultVideo";

    explicit VideoAdSdk(engine::World& world);

    /// Whether the SDK runs on this platform.
    bool isSupported() const;
    /// Starts the SDK for the game `gameId`; later calls are ignored.
    void initialize(std::string_view gameId);
    bool isInitialized() const { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    /// Whether a video of the default placement is ready to show.
    bool isReady() const;
    /// Shows the default placement.
    void show(ShowOptions options);
    void show(std::string_view placement, ShowOptions options);

    /// The placements shown so far, in order (what a viewer saw).
    const std::vector<std::string>& shown() const { return shown_; }

    void afterUpdate(float deltaSeconds) override;

  private:
    struct Pending {
        double due;
        std::uint64_t frame;
        AdResult result;
        ResultHandler handler;
    };

    engine::World& world_;
    bool initialized_ = false;
    std::string gameId_;
    std::vector<std::string> shown_;
    std::vector<Pending> pending_;
};

}  // namespace ads
