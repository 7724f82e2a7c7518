/*
 * Plays simulated videos by timing alone: show() settles the outcome at once and queues it, and
 * afterUpdate() passes it to the handler in a later frame, once its time has come. Readiness,
 * length and result come from the world's AdSimulator, but initialize() must have been called
 * first.
 */
#include "plugins/ads/VideoAdSdk.h"

#include <utility>

#include "engine/core/World.h"

namespace ads {

VideoAdSdk::VideoAdSdk(engine::World& world) : world_(world) {}

bool VideoAdSdk::isSupported() const {
    return world_.service<AdSimulator>().settings().platformSupported;
}

void VideoAdSdk::initialize(std::string_view gameId) {
    if (initialized_) {
        return;
    }
    initialized_ = true;
    gameId_ = gameId;
}

bool VideoAdSdk::isReady() const {
    return initialized_ && world_.service<AdSimulator>().available();
}

void VideoAdSdk::show(ShowOptions options) {
    show(kDefaultPlacement, std::move(options));
}

void VideoAdSdk::show(std::string_view placement, ShowOptions options) {
    const auto& time = world_.time();
    auto& simulator = world_.service<AdSimulator>();
    // Begins as a failure due now; a ready video adds its length and takes the configured result.
    // Settings changed during playback do not alter a queued outcome.
    Pending pending{time.realTimeSinceStart, time.frameCount, AdResult::Failed,
                    std::move(options.onResult)};
    if (isReady()) {
        const AdSimulation settings = simulator.settings();
        pending.due += settings.videoSeconds;
        pending.result = settings.result;
        shown_.emplace_back(placement);
        simulator.notify({AdEvent::Kind::VideoShown, std::string(placement), {}});
    }
    pending_.push_back(std::move(pending));
}

void VideoAdSdk::afterUpdate(float /*deltaSeconds*/) {
    // Handlers may show another video.
    for (Pending& p : takeDue(pending_, world_.time())) {
        if (p.handler) {
            p.handler(p.result);
        }
    }
}

}  // namespace ads
