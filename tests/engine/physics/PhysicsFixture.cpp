/*
 * Registers the trigger probe component with the engine at static initialisation.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace {
const engine::Registration<test::TriggerProbe> registration("PhysicsTriggerProbe", nullptr);
}  // namespace
