/*
 * Registers the shared hit probe once for the test files that use it.
 */
#include "tests/plugins/shooter/ShooterProbes.h"

namespace {
const engine::Registration<test::HitProbe> registration("ShooterHitProbe", nullptr);
}  // namespace
