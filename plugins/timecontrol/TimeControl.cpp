/*
 * Finds clocks by a linear search on their names; only clock() adds a missing one.
 */
#include "plugins/timecontrol/TimeControl.h"

namespace timecontrol {

Clock& TimeControl::clock(std::string_view name) {
    for (auto& c : clocks_) {
        if (c->name == name) {
            return *c;
        }
    }
    clocks_.push_back(std::make_unique<Clock>(Clock{std::string(name), 1.0f}));
    return *clocks_.back();
}

float TimeControl::localTimeScale(std::string_view name) const {
    for (const auto& c : clocks_) {
        if (c->name == name) {
            return c->localTimeScale;
        }
    }
    return 1.0f;
}

void TimeControl::scenesReplaced() {
    for (auto& c : clocks_) {
        // Clocks are reset in place, not erased, so references handed out by clock() stay valid.
        c->localTimeScale = 1.0f;
    }
}

}  // namespace timecontrol
