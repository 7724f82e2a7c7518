#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Service.h"

namespace engine {
class World;
}

namespace ads {

class InterstitialNetwork;

/// The notifications of one interstitial; each runs on the main thread in a later frame than the
/// call that caused it. Unset handlers are skipped.
struct InterstitialHandlers {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failedToLoad;
    std::function<void()> impressionLogged;
    std::function<void()> clicked;
    std::function<void()> closed;
    /// The advert's screen went away (after a close, or when the viewer left without one).
    std::function<void()> screenDestroyed;
};

/// One full-screen interstitial of the second ad network, for one placement. Made by
/// InterstitialNetwork::create; load it, show it once loaded, dispose of it when done. Once
/// disposed, or once the scene object it is registered with is gone, it does nothing and
/// notifies nothing.
class Interstitial : public std::enable_shared_from_this<Interstitial> {
  public:
    enum class State { Idle, Loading, Loaded, LoadFailed, Showing, Done, Disposed };

    const std::string& placementId() const { return placementId_; }
    State state() const { return state_; }
    bool isDisposed() const { return state_ == State::Disposed; }

    /// Ties the interstitial to a scene object: it falls silent once that object is destroyed.
    void registerWith(engine::GameObject& object);
    void setHandlers(InterstitialHandlers handlers) { handlers_ = std::move(handlers); }
    /// Asks the network for an advert; `loaded` or `failedToLoad` follows.
    void load();
    /// Puts a loaded interstitial on screen; false (and nothing happens) otherwise.
    bool show();
    void dispose();

  private:
    friend class InterstitialNetwork;
    Interstitial(InterstitialNetwork& network, std::string placementId)
        : network_(network), placementId_(std::move(placementId)) {}

    bool silenced() const;

    InterstitialNetwork& network_;
    std::string placementId_;
    State state_ = State::Idle;
    bool registered_ = false;
    engine::ObjectRef owner_;
    InterstitialHandlers handlers_;
};

/// The second ad network, simulated from the world's AdSimulator: a load takes
/// `interstitialLoadSeconds` of real time and fails with "No fill" when no advert is available
/// then; a shown interstitial logs its impression in the next frame and leaves the screen as
/// `interstitialExit` says after `interstitialShowSeconds`. Obtain it with
/// world.service<InterstitialNetwork>().
class InterstitialNetwork : public engine::Service {
  public:
    explicit InterstitialNetwork(engine::World& world) : world_(world) {}

    std::shared_ptr<Interstitial> create(std::string placementId);

    /// Counts, for whoever watches the network.
    int created() const { return created_; }
    int loadsRequested() const { return loads_; }
    int disposed() const { return disposed_; }

    void afterUpdate(float deltaSeconds) override;

  private:
    friend class Interstitial;
    enum class Note { Loaded, Impression, Clicked, Closed, ScreenDestroyed };
    struct Pending {
        double due;
        std::uint64_t frame;
        // Notifications of an interstitial that nobody holds any more are dropped.
        std::weak_ptr<Interstitial> target;
        Note note;
    };

    void schedule(Interstitial& target, Note note, double afterSeconds);
    void deliver(Interstitial& target, Note note);

    engine::World& world_;
    std::vector<Pending> pending_;
    int created_ = 0;
    int loads_ = 0;
    int disposed_ = 0;
};

}  // namespace ads
