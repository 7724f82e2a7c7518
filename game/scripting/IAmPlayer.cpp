/*
 * Registers a marker component that has no fields or operations.
 */
#include "game/scripting/IAmPlayer.h"

namespace {
const engine::Registration<IAmPlayer> registration("IAmPlayer", nullptr);
}  // namespace
