/*
 * Switches the rigid bodies at and below this object between kinematic and dynamic. They are
 * searched for on each call, so bodies added since the last one are included.
 */
#include "plugins/shooter/Ragdoll.h"

#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"

namespace shooter {

namespace {
const engine::Registration<Ragdoll> registration("Ragdoll", [](auto& t) {
    t.op("setPhysicsDriven", &Ragdoll::setPhysicsDriven);
});
}  // namespace

void Ragdoll::setPhysicsDriven(bool value) {
    physicsDriven_ = value;
    for (engine::RigidBody* body : gameObject().getComponentsInChildren<engine::RigidBody>(true)) {
        body->isKinematic = !value;
    }
}

}  // namespace shooter
