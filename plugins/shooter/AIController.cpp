/*
 * Registers the character's controller with its two detection ranges as scene fields; no logic
 * runs here.
 */
#include "plugins/shooter/AIController.h"

namespace shooter {

namespace {
const engine::Registration<AIController> registration("AIController", [](auto& t) {
    t.field("maxDetectionDistance", &AIController::maxDetectionDistance);
    t.field("minDetectionDistance", &AIController::minDetectionDistance);
});
}  // namespace

}  // namespace shooter
