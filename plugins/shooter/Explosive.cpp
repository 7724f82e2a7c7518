/*
 * Turns one blast into attacks on the receivers around it. An explosion gathers the colliders in
 * the sphere, reduces them to one nearest distance per receiver, runs the onBlast hook and then
 * delivers the attacks. Distances are measured before the hook runs, so what the hook moves does
 * not change the damage.
 */
#include "plugins/shooter/Explosive.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "plugins/shooter/HitReceiver.h"

namespace shooter {

namespace {
const engine::Registration<Explosive> registration("Explosive", [](auto& t) {
    Explosive::bindExplosiveFields(t);
});

constexpr std::size_t kFirstBufferSize = 64;

// A point inside the box is its own nearest point, so the distance is then 0.
float distanceToBounds(engine::Vec3 point, const engine::Bounds& bounds) {
    const engine::Vec3 nearest = glm::clamp(point, bounds.min, bounds.max);
    return glm::length(point - nearest);
}
}  // namespace

void Explosive::onStart() {
    if (explodeOnStart) {
        explode();
    }
}

int Explosive::damageAt(float distanceMetres) const {
    float share = 1.0f;
    // With radius 5 and innerRadius 1, a distance of 3 gives a share of (5 - 3) / (5 - 1) = 0.5,
    // so 100 damage becomes 50. The second test also keeps the divisor above zero.
    if (distanceMetres > innerRadius && radius > innerRadius) {
        share = std::clamp((radius - distanceMetres) / (radius - innerRadius), 0.0f, 1.0f);
    }
    return static_cast<int>(std::lround(static_cast<float>(damage.damageValue) * share));
}

void Explosive::explode() {
    ++explosions_;
    auto& physics = world().service<engine::PhysicsWorld>();
    // Bodies moved since the last physics step (agents walk every frame) count where they are.
    physics.syncTransforms();
    const engine::Vec3 center = transform().position();
    std::vector<engine::Collider*> hits(kFirstBufferSize);
    for (;;) {
        const int count = physics.overlapSphere(center, radius, hits);
        // A full buffer may mean that some colliders did not fit, so 64 hits in 64 slots lead to
        // another query with 128.
        if (static_cast<std::size_t>(count) < hits.size()) {
            hits.resize(static_cast<std::size_t>(count));
            break;
        }
        hits.resize(hits.size() * 2);
    }

    // Who is reached, and how near, is settled before the hook, which may kill, hide or move
    // what it hits.
    std::vector<std::pair<engine::Ref<HitReceiver>, float>> reached;
    for (engine::Collider* collider : hits) {
        auto* receiver = collider->gameObject().getComponent<HitReceiver>();
        if (!receiver) {
            continue;
        }
        const float distance = distanceToBounds(center, collider->worldBounds());
        auto same = std::find_if(reached.begin(), reached.end(), [receiver](const auto& entry) {
            return entry.first.get() == receiver;
        });
        if (same == reached.end()) {
            reached.emplace_back(receiver, distance);
        } else {
            same->second = std::min(same->second, distance);
        }
    }

    onBlast(hits);

    for (const auto& [receiverRef, distance] : reached) {
        // The hook or an earlier attack in this loop may have removed the receiver, so the
        // reference is resolved again here.
        if (HitReceiver* receiver = receiverRef.get()) {
            Damage attack = damage;
            attack.damageValue = damageAt(distance);
            receiver->receiveAttack(attack);
        }
    }
    if (destroyAfterSeconds >= 0.0f) {
        world().destroy(gameObject(), destroyAfterSeconds);
    }
}

}  // namespace shooter
