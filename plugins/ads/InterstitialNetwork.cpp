/*
 * Runs each interstitial as a small state machine driven by a queue of timed notes. load() and
 * show() change the state at once and queue notes; afterUpdate() takes out the ones that are due,
 * and deliver() moves the state on and calls the handlers. A note waits for a later frame even
 * when its delay is zero. The queue holds only weak references, so the caller must keep an
 * interstitial alive to hear from it.
 */
#include "plugins/ads/InterstitialNetwork.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/ads/AdSimulator.h"

namespace ads {

namespace {
constexpr const char* kNoFill = "No fill";
}  // namespace

// --- Interstitial ------------------------------------------------------------------------------

void Interstitial::registerWith(engine::GameObject& object) {
    registered_ = true;
    owner_ = engine::ObjectRef(&object);
}

bool Interstitial::silenced() const {
    // An empty owner_ alone is not enough: an interstitial that was never registered has no owner
    // either, and it must still work.
    return state_ == State::Disposed || (registered_ && !owner_.get());
}

void Interstitial::load() {
    // A load or show in progress still has notes queued, so starting over would mix two runs. From
    // Loaded, LoadFailed or Done a new load is accepted.
    if (silenced() || state_ == State::Loading || state_ == State::Showing) {
        return;
    }
    state_ = State::Loading;
    ++network_.loads_;
    auto& simulator = network_.world_.service<AdSimulator>();
    simulator.notify({AdEvent::Kind::InterstitialLoadRequested, placementId_, {}});
    network_.schedule(*this, InterstitialNetwork::Note::Loaded,
                      simulator.settings().interstitialLoadSeconds);
}

bool Interstitial::show() {
    if (silenced() || state_ != State::Loaded) {
        return false;
    }
    state_ = State::Showing;
    auto& simulator = network_.world_.service<AdSimulator>();
    simulator.notify({AdEvent::Kind::InterstitialShown, placementId_, {}});
    const AdSimulation settings = simulator.settings();
    using Note = InterstitialNetwork::Note;
    // With ClickThenClose and 1.0 second on screen, the impression is due at once, the click after
    // 0.5, and the close and the screen's destruction both after 1.0.
    network_.schedule(*this, Note::Impression, 0.0);
    if (settings.interstitialExit == InterstitialExit::ClickThenClose) {
        network_.schedule(*this, Note::Clicked, settings.interstitialShowSeconds / 2.0);
    }
    if (settings.interstitialExit != InterstitialExit::LeaveApp) {
        network_.schedule(*this, Note::Closed, settings.interstitialShowSeconds);
    }
    network_.schedule(*this, Note::ScreenDestroyed, settings.interstitialShowSeconds);
    return true;
}

void Interstitial::dispose() {
    if (state_ == State::Disposed) {
        return;
    }
    // Notes already queued stay there, and deliver() drops them when it sees this state. The early
    // return above keeps the network's count to one per interstitial.
    state_ = State::Disposed;
    ++network_.disposed_;
}

// --- InterstitialNetwork -----------------------------------------------------------------------

std::shared_ptr<Interstitial> InterstitialNetwork::create(std::string placementId) {
    ++created_;
    // The constructor is private to the network, so make_shared cannot reach it.
    return std::shared_ptr<Interstitial>(new Interstitial(*this, std::move(placementId)));
}

void InterstitialNetwork::schedule(Interstitial& target, Note note, double afterSeconds) {
    const auto& time = world_.time();
    pending_.push_back(
        {time.realTimeSinceStart + afterSeconds, time.frameCount, target.weak_from_this(), note});
}

void InterstitialNetwork::afterUpdate(float /*deltaSeconds*/) {
    // In the order scheduled: a close comes before its screen's destruction.
    for (Pending& p : takeDue(pending_, world_.time())) {
        if (std::shared_ptr<Interstitial> target = p.target.lock()) {
            deliver(*target, p.note);
        }
    }
}

void InterstitialNetwork::deliver(Interstitial& target, Note note) {
    // Checked for each note, because a handler run earlier in the same batch may have disposed of
    // this interstitial.
    if (target.silenced()) {
        return;
    }
    auto& simulator = world_.service<AdSimulator>();
    auto run = [](const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    };
    // Copies: a handler may replace the handlers of its own interstitial.
    const InterstitialHandlers handlers = target.handlers_;
    switch (note) {
        case Note::Loaded:
            // Availability is judged when the load ends, not when it was requested: with After and
            // 2 seconds, a load requested at 1.6 that takes 0.5 succeeds at 2.1.
            if (simulator.available()) {
                // Set before the handler runs, so that a loaded handler can call show() straight
                // away.
                target.state_ = Interstitial::State::Loaded;
                simulator.notify({AdEvent::Kind::InterstitialLoaded, target.placementId_, {}});
                run(handlers.loaded);
            } else {
                target.state_ = Interstitial::State::LoadFailed;
                simulator.notify(
                    {AdEvent::Kind::InterstitialLoadFailed, target.placementId_, kNoFill});
                if (handlers.failedToLoad) {
                    handlers.failedToLoad(kNoFill);
                }
            }
            break;
        case Note::Impression:
            run(handlers.impressionLogged);
            break;
        case Note::Clicked:
            run(handlers.clicked);
            break;
        case Note::Closed:
            target.state_ = Interstitial::State::Done;
            simulator.notify({AdEvent::Kind::InterstitialClosed, target.placementId_, {}});
            run(handlers.closed);
            break;
        case Note::ScreenDestroyed:
            // With LeaveApp no close was queued, so the showing ends here. After a close the state
            // is left alone, since the closed handler may already have started a new load.
            if (target.state_ == Interstitial::State::Showing) {
                target.state_ = Interstitial::State::Done;
            }
            run(handlers.screenDestroyed);
            break;
    }
}

}  // namespace ads
