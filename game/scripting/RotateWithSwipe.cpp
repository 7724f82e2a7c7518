/*
 * Turns an object about the vertical from a swipe axis, starting from a fixed angle on each
 * enable.
 */
#include "game/scripting/RotateWithSwipe.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<RotateWithSwipe> registration("RotateWithSwipe", [](auto& t) {
    t.field("speed", &RotateWithSwipe::speed);
});

constexpr float kRestDegrees = 45.0f;
}  // namespace

void RotateWithSwipe::onEnable() {
    transform().setRotation(engine::fromEulerDegrees({0.0f, kRestDegrees, 0.0f}));
}

void RotateWithSwipe::onUpdate() {
    const float axis = world().service<engine::Input>().getAxis("Mouse X2");
    // A frame of 0.02 seconds, an axis of 0.5 and a speed of 90 give -0.9 degrees.
    const float degrees = -(world().time().deltaTime * axis * speed);
    // Multiplying on the left turns about the world's up axis, whatever the object's own tilt.
    transform().setRotation(glm::angleAxis(glm::radians(degrees), engine::kUp) *
                            transform().rotation());
}
