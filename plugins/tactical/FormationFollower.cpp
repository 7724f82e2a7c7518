/*
 * Registers FormationFollower by name, without a callback describing fields.
 */
#include "plugins/tactical/FormationFollower.h"

namespace tactical {

namespace {
const engine::Registration<FormationFollower> registration("FormationFollower", nullptr);
}  // namespace

}  // namespace tactical
