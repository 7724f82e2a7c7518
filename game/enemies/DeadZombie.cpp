/*
 * Fades a corpse out by driving a material value down frame by frame, then destroys the object.
 * onStart schedules DeadTrue, which opens the gate in onUpdate; from there timer sets the amount
 * written to the renderers, and reading it back from the first one decides when to finish.
 */
#include "game/enemies/DeadZombie.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace {
const engine::Registration<DeadZombie> registration("DeadZombie", [](auto& t) {
    t.field("mesh", &DeadZombie::mesh);
    t.field("isDead", &DeadZombie::isDead);
    t.field("timer", &DeadZombie::timer);
    t.op("DeadTrue", &DeadZombie::DeadTrue);
});

constexpr const char* kDissolve = "_DissolveAmount";
constexpr double kDissolveDelaySeconds = 2.0;
constexpr float kDissolveSeconds = 5.0f;
constexpr float kGone = 0.01f;
}  // namespace

void DeadZombie::onStart() {
    for (const auto& renderer : mesh) {
        if (engine::Renderer* target = renderer.get()) {
            // Called for its effect alone: the fade must not write to materials shared with other
            // objects.
            target->materials();
        }
    }
    invoke("DeadTrue", kDissolveDelaySeconds);
}

void DeadZombie::DeadTrue() {
    isDead = true;
}

void DeadZombie::onUpdate() {
    if (!isDead) {
        return;
    }
    if (watchedAmount() > kGone) {
        timer += world().time().deltaTime / kDissolveSeconds;
        // After 2.5 seconds timer is 0.5 and so is the amount; it passes 0.01 at about 4.95
        // seconds.
        setAmount(engine::lerpClamped(1.0f, 0.0f, timer));
    }
    if (watchedAmount() < kGone) {
        world().destroy(gameObject());
        // Closes the gate so that a further update cannot request the destruction again.
        isDead = false;
        setAmount(0.0f);
    }
}

float DeadZombie::watchedAmount() {
    if (mesh.empty() || !mesh.front()) {
        return 0.0f;
    }
    engine::Material* material = mesh.front()->material();
    return material ? material->getFloat(kDissolve, 0.0f) : 0.0f;
}

void DeadZombie::setAmount(float value) {
    for (const auto& renderer : mesh) {
        if (engine::Renderer* target = renderer.get()) {
            if (engine::Material* material = target->material()) {
                material->setFloat(kDissolve, value);
            }
        }
    }
}
