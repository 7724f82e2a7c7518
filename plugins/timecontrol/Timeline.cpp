/*
 * Scales the world's frame time by a named clock, which is looked up on every call, so a new scale
 * counts at once.
 */
#include "plugins/timecontrol/Timeline.h"

#include "engine/core/World.h"
#include "plugins/timecontrol/TimeControl.h"

namespace timecontrol {

namespace {
const engine::Registration<Timeline> registration("Timeline", [](auto& t) {
    t.field("clock", &Timeline::clock);
});
}  // namespace

float Timeline::timeScale() const {
    if (clock.empty()) {
        return 1.0f;
    }
    return world().service<TimeControl>().localTimeScale(clock);
}

float Timeline::deltaTime() const {
    // A frame of 0.02 at scale 0.5 gives 0.01.
    return world().time().deltaTime * timeScale();
}

}  // namespace timecontrol
