/*
 * Polls the touches each frame and converts new ones into presses on whatever collider lies under
 * them. Each touch is handled on its own, from the screen point through a camera ray to the object
 * that is hit.
 */
#include "game/scripting/OnTouchDown.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Press.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"

namespace {
const engine::Registration<OnTouchDown> registration("OnTouchDown", [](auto& t) {
    t.field("layerMask", &OnTouchDown::layerMask);
});

constexpr float kTouchRayMetres = 1000.0f;
}  // namespace

void OnTouchDown::onUpdate() {
    const auto& input = world().service<engine::Input>();
    // Copied: a press may change the touches (a test or a relay setting input from a reaction).
    const std::vector<engine::Touch> touches = input.touches();
    // Starts at 1 to skip the first touch, so with one finger down the loop does not run.
    for (std::size_t i = 1; i < touches.size(); ++i) {
        if (touches[i].phase != engine::TouchPhase::Began) {
            continue;
        }
        const engine::Camera* camera = engine::Camera::main(world());
        if (!camera) {
            // Without a camera the remaining touches could not be cast either, so the whole frame
            // ends here.
            return;
        }
        const engine::Ray ray = camera->screenPointToRay(touches[i].position);
        const auto hit = world().service<engine::PhysicsWorld>().raycast(
            ray.origin, ray.direction, kTouchRayMetres, static_cast<engine::LayerMask>(layerMask));
        // A miss drops only this touch; later ones are still tried.
        if (!hit) {
            continue;
        }
        world().log().info(hit->collider->gameObject().name());
        engine::sendPress(hit->transform->gameObject());
    }
}
