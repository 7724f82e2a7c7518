/*
 * Walks and turns the character once per frame from two movement axes. The input becomes a
 * direction and a step length, a ray ahead shortens the step at obstacles, and the turn is then
 * limited by the turning speed. Being blocked stops the movement but not the turn.
 */
#include "plugins/shooter/PlayerMovement.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "plugins/shooter/ShooterInput.h"

namespace shooter {

namespace {
const engine::Registration<PlayerMovement> registration("PlayerMovement", [](auto& t) {
    t.field("walkSpeed", &PlayerMovement::walkSpeed);
    t.field("turnDegreesPerSecond", &PlayerMovement::turnDegreesPerSecond);
    t.field("radius", &PlayerMovement::radius);
});

// Rays start this high above the feet, clear of the floor.
constexpr float kRayHeight = 0.5f;
}  // namespace

void PlayerMovement::onCreate() {
    auto& input = world().service<engine::Input>();
    horizontal_ = input.axisId("Horizontal");
    vertical_ = input.axisId("Vertical");
}

void PlayerMovement::onUpdate() {
    if (!world().service<ShooterInput>().inputEnabled()) {
        return;
    }
    const auto& input = world().service<engine::Input>();
    engine::Vec3 move{input.getAxis(horizontal_), 0.0f, input.getAxis(vertical_)};
    const float amount = glm::length(move);
    if (amount < 1e-3f) {
        return;
    }
    // Pushing both axes fully gives a length of about 1.41; scaling it to 1 keeps diagonal walking
    // at walkSpeed. Smaller pushes stay as they are and walk slower.
    if (amount > 1.0f) {
        move /= amount;
    }
    const float dt = world().time().deltaTime;
    const engine::Vec3 direction = glm::normalize(move);
    float step = walkSpeed * std::min(amount, 1.0f) * dt;

    engine::Transform& t = transform();
    const engine::Vec3 origin = t.position() + engine::Vec3{0.0f, kRayHeight, 0.0f};
    auto& physics = world().service<engine::PhysicsWorld>();
    for (const engine::RaycastHit& hit : physics.raycastAll(origin, direction, step + radius)) {
        // The character's own colliders do not stop it.
        if (hit.collider->transform().isSelfOrDescendantOf(t)) {
            continue;
        }
        // With radius 0.4 and a step of 0.1, a hit at 0.45 leaves a step of 0.05. A hit nearer
        // than radius gives 0, not a step backwards.
        step = std::max(0.0f, hit.distance - radius);
        break;
    }
    t.setPosition(t.position() + direction * step);

    const engine::Quat facing = engine::lookRotation(direction);
    const float turn = glm::radians(turnDegreesPerSecond) * dt;
    const float angle = glm::angle(glm::normalize(glm::inverse(t.rotation()) * facing));
    // At 540 degrees per second and a 0.02 s frame the limit is 10.8 degrees, so a 90 degree turn
    // covers 0.12 of the way. An angle of 0 takes the first branch and is never divided by.
    t.setRotation(angle <= turn ? facing
                                : engine::slerpClamped(t.rotation(), facing, turn / angle));
}

}  // namespace shooter
