/*
 * Registers SquadCaptain by name and binds its squad field.
 */
#include "plugins/tactical/SquadCaptain.h"

namespace tactical {

namespace {
const engine::Registration<SquadCaptain> registration("SquadCaptain", [](auto& t) {
    t.field("squad", &SquadCaptain::squad);
});
}  // namespace

}  // namespace tactical
