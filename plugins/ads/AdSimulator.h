#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Service.h"
#include "engine/core/Time.h"

namespace engine {
class World;
template <class E>
struct EnumNames;
}  // namespace engine

namespace ads {

/// What a shown video reports to its result handler, later, on the main thread.
enum class AdResult : int { Failed = 0, Skipped = 1, Finished = 2 };

/// When the simulated networks have adverts to give.
enum class Availability : int {
    /// Always (after the SDK's initialisation for videos).
    Ready = 0,
    /// Never: videos are never ready and interstitial loads fail with "No fill".
    Never = 1,
    /// From `availableAfterSeconds` of real time since the start of the run on.
    After = 2,
};

/// How the simulated viewer leaves a shown interstitial.
enum class InterstitialExit : int {
    /// Closes it.
    Close = 0,
    /// Clicks it halfway through, then closes it.
    ClickThenClose = 1,
    /// Leaves the app: the screen is destroyed without a close.
    LeaveApp = 2,
};

/// How the two simulated ad networks behave. Times are real (unscaled) seconds, so adverts load
/// and play while the game stands still; every notification arrives in a later frame than the
/// call that caused it.
struct AdSimulation {
    Availability availability = Availability::Ready;
    double availableAfterSeconds = 0.0;
    /// What every video reports when it ends.
    AdResult result = AdResult::Finished;
    /// How long a video plays before its result arrives.
    double videoSeconds = 0.5;
    double interstitialLoadSeconds = 0.5;
    /// How long an interstitial stays on screen.
    double interstitialShowSeconds = 1.0;
    InterstitialExit interstitialExit = InterstitialExit::Close;
    /// The video SDK's answer to its support query.
    bool platformSupported = true;
};

/// What a command line may force over the scene's settings; unset members leave them.
struct AdSimulationOverrides {
    std::optional<Availability> availability;
    std::optional<double> availableAfterSeconds;
    std::optional<AdResult> result;
};

/// Something the simulated networks did that a viewer would notice.
struct AdEvent {
    enum class Kind {
        VideoShown,
        InterstitialLoadRequested,
        InterstitialLoaded,
        InterstitialLoadFailed,
        InterstitialShown,
        InterstitialClosed,
    };
    Kind kind;
    /// The placement of the video or interstitial.
    std::string placement;
    /// The load failure's error text.
    std::string detail;
};

/// The back end both simulated ad networks share in one world: their settings (from the scene,
/// with the command line's overrides on top) and an observer that hears what they show.
class AdSimulator : public engine::Service {
  public:
    explicit AdSimulator(engine::World& world) : world_(world) {}

    /// The scene's settings (AdsSimulationSettings); overrides still win.
    void setSceneSettings(const AdSimulation& settings) { scene_ = settings; }
    void setOverrides(const AdSimulationOverrides& overrides) { overrides_ = overrides; }
    /// The settings in force.
    AdSimulation settings() const;
    /// Whether the networks have an advert to give now.
    bool available() const;

    void setObserver(std::function<void(const AdEvent&)> observer) {
        observer_ = std::move(observer);
    }
    void notify(const AdEvent& event) const;

  private:
    engine::World& world_;
    AdSimulation scene_;
    AdSimulationOverrides overrides_;
    std::function<void(const AdEvent&)> observer_;
};

/// Takes out of `pending` what the networks owe by now, in order: entries (with `frame`, the
/// frame they were made in, and `due`, a real time) made in an earlier frame whose time has come.
/// Their handlers run after this returns, so a handler may add entries safely.
template <class Pending>
std::vector<Pending> takeDue(std::vector<Pending>& pending, const engine::Time& time) {
    std::vector<Pending> due;
    std::erase_if(pending, [&](Pending& p) {
        if (p.frame < time.frameCount && p.due <= time.realTimeSinceStart) {
            due.push_back(std::move(p));
            return true;
        }
        return false;
    });
    return due;
}

}  // namespace ads

namespace engine {
template <>
struct EnumNames<ads::AdResult> {
    static constexpr std::pair<const char*, ads::AdResult> values[] = {
        {"failed", ads::AdResult::Failed},
        {"skipped", ads::AdResult::Skipped},
        {"finished", ads::AdResult::Finished}};
};
template <>
struct EnumNames<ads::Availability> {
    static constexpr std::pair<const char*, ads::Availability> values[] = {
        {"ready", ads::Availability::Ready},
        {"never", ads::Availability::Never},
        {"after", ads::Availability::After}};
};
template <>
struct EnumNames<ads::InterstitialExit> {
    static constexpr std::pair<const char*, ads::InterstitialExit> values[] = {
        {"close", ads::InterstitialExit::Close},
        {"clickThenClose", ads::InterstitialExit::ClickThenClose},
        {"leaveApp", ads::InterstitialExit::LeaveApp}};
};
}  // namespace engine
