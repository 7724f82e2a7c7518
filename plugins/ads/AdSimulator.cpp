/*
 * Merges the scene's settings with the overrides on each query, so a change to either shows at the
 * next call, and judges availability from the merged result.
 */
#include "plugins/ads/AdSimulator.h"

#include "engine/core/World.h"

namespace ads {

AdSimulation AdSimulator::settings() const {
    AdSimulation s = scene_;
    if (overrides_.availability) {
        s.availability = *overrides_.availability;
    }
    if (overrides_.availableAfterSeconds) {
        s.availableAfterSeconds = *overrides_.availableAfterSeconds;
    }
    if (overrides_.result) {
        s.result = *overrides_.result;
    }
    return s;
}

bool AdSimulator::available() const {
    const AdSimulation s = settings();
    switch (s.availability) {
        case Availability::Ready:
            return true;
        case Availability::Never:
            return false;
        case Availability::After:
            // The bound is inclusive: with 10 seconds, a query at 9.9 gets false and one at 10.0
            // gets true.
            return world_.time().realTimeSinceStart >= s.availableAfterSeconds;
    }
    return false;
}

void AdSimulator::notify(const AdEvent& event) const {
    if (observer_) {
        observer_(event);
    }
}

}  // namespace ads
