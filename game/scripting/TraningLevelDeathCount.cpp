#include "game/scripting/TraningLevelDeathCount.h"

#include <limits>

namespace {
const engine::Registration<TraningLevelDeathCount> registration(
    "TraningLevelDeathCount", [](auto& t) {
        t.field("OnDeath", &TraningLevelDeathCount::OnDeath);
        t.op("CallOnDeath", &TraningLevelDeathCount::CallOnDeath);
    });
}  // namespace

void TraningLevelDeathCount::CallOnDeath(int deathCount) {
    // The count stops at the largest value rather than wrapping round to negative numbers.
    if (count < std::numeric_limits<int>::max()) {
        ++count;
    }
    if (count >= deathCount) {
        OnDeath.fire();
    }
}
