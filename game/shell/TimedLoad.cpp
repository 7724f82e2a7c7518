/*
 * Runs a delayed scene load as a coroutine that reports through references to its owner's fields.
 * A small guard object ties the pending flag to the coroutine's lifetime, and a per-frame loop
 * then drives the bar and releases the load.
 */
#include "game/shell/TimedLoad.h"

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Slider.h"

namespace {
/// Keeps a flag raised for as long as it lives (in a sequence's frame: until the sequence ends).
class RaisedFlag {
  public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    // A copy would lower the flag when it died, while the first guard still runs.
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

  private:
    bool& flag_;
};
}  // namespace

engine::Sequence timedSceneLoad(engine::Component& owner, std::shared_ptr<engine::AsyncLoad>& ao,
                                bool& pending, const engine::Ref<engine::Slider>& progressBar,
                                SceneTarget target, bool logProgress) {
    // Must stand before the first co_await, so that the flag is already up during the wait.
    const RaisedFlag running(pending);
    co_await engine::waitSeconds(1.0);
    engine::World& world = owner.world();
    auto& scenes = world.service<engine::SceneManager>();
    ao = std::visit([&](const auto& scene) { return scenes.loadSceneAsync(scene); }, target);
    if (!ao) {
        co_return;
    }
    // Held back before the first frame wait, so the load cannot activate before the loop watches
    // it.
    ao->setAllowActivation(false);
    while (true) {
        if (ao->isDone()) {
            co_return;
        }
        const float progress = ao->progress();
        if (engine::Slider* bar = progressBar.get()) {
            bar->value = progress;
        }
        // The f suffix matters: a float progress would never equal the double 0.9.
        if (progress == 0.9f) {
            ao->setAllowActivation(true);
        }
        if (logProgress) {
            world.log().info(fmt::format("{}", progress));
        }
        co_await engine::nextFrame();
    }
}
