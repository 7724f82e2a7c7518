/*
 * Flies a rocket straight ahead in physics steps until it strikes something or its lifetime ends,
 * then sets off the Explosive on its object. Each step casts a ray over the distance about to be
 * travelled, so a fast rocket does not jump past a thin collider between two positions.
 */
#include "plugins/shooter/Rocket.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "plugins/shooter/Explosive.h"

namespace shooter {

namespace {
const engine::Registration<Rocket> registration("Rocket", [](auto& t) {
    t.field("speed", &Rocket::speed);
    t.field("maxLifetimeSeconds", &Rocket::maxLifetimeSeconds);
    t.field("launcher", &Rocket::launcher);
});

constexpr float kAgeToleranceSeconds = 1e-4f;
}  // namespace

void Rocket::onPhysicsStep() {
    // Several physics steps may run before the end of the frame destroys the rocket.
    if (exploded_) {
        return;
    }
    const float step = world().time().physicsStepSeconds;
    engine::Transform& t = transform();
    const engine::Vec3 forward = t.forward();
    const float travel = speed * step;
    const engine::GameObject* from = launcher.get();
    const auto& physics = world().service<engine::PhysicsWorld>();
    for (const engine::RaycastHit& hit : physics.raycastAll(t.position(), forward, travel)) {
        const engine::Transform& struck = hit.collider->transform();
        // Its own colliders and those of the launcher are passed over, or the rocket could explode
        // as it is fired.
        if (struck.isSelfOrDescendantOf(t) ||
            (from && struck.isSelfOrDescendantOf(from->transform()))) {
            continue;
        }
        // The rocket moves to the impact point first because Explosive takes the object's position
        // as the blast's centre.
        t.setPosition(hit.point);
        explode();
        return;
    }
    t.setPosition(t.position() + forward * travel);
    ageSeconds_ += step;
    // Summed steps drift below a lifetime they should reach exactly (25 × 0.02 < 0.5).
    if (ageSeconds_ >= maxLifetimeSeconds - kAgeToleranceSeconds) {
        explode();
    }
}

void Rocket::explode() {
    exploded_ = true;
    // Without an Explosive the rocket is destroyed with no blast.
    if (auto* blast = getComponent<Explosive>()) {
        blast->explode();
    }
    world().destroy(gameObject());
}

}  // namespace shooter
