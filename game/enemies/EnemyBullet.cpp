/*
 * Moves a bullet by casting rays and ends it at the first thing it meets. The first update checks
 * the starting point for overlaps; an update that gets past this casts a ray over the frame's
 * flight and either advances the bullet or stops it at the hit. Both endings look for a player
 * with playerOwning and set spent_, after which updates do nothing.
 */
#include "game/enemies/EnemyBullet.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "plugins/shooter/PlayerController.h"

namespace {

const engine::Registration<EnemyBullet> registration("EnemyBullet", [](auto& t) {
    t.field("speed", &EnemyBullet::speed);
    t.field("lifetime", &EnemyBullet::lifetime);
    t.field("damage", &EnemyBullet::damage);
});

// Climbs from the hit transform to the root, so a collider on a limb still finds the controller
// further up.
shooter::PlayerController* playerOwning(engine::Transform& hit) {
    for (engine::Transform* at = &hit; at; at = at->parent()) {
        if (auto* player = at->gameObject().getComponent<shooter::PlayerController>()) {
            return player;
        }
    }
    return nullptr;
}

}  // namespace

void EnemyBullet::onCreate() {
    world().destroy(gameObject(), lifetime > 0.0f ? lifetime : 0.0);
}

void EnemyBullet::onUpdate() {
    if (spent_) {
        return;
    }
    engine::Transform& own = transform();
    const engine::Vec3 from = own.position();
    if (!launched_) {
        launched_ = true;
        // A ray does not meet a collider it starts in: a muzzle already inside the player (a
        // shot at point-blank range) or inside a wall is settled here.
        engine::Collider* touching[kStartOverlaps] = {};
        const int count =
            world().service<engine::PhysicsWorld>().overlapSphere(from, 0.0f, touching);
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                if (shooter::PlayerController* player = playerOwning(touching[i]->transform())) {
                    player->takeDamage(damage, true);
                    // The player may own several of the touching colliders; without the break each
                    // of them would cost damage.
                    break;
                }
            }
            spent_ = true;
            world().destroy(gameObject());
            return;
        }
    }
    const engine::Vec3 direction = own.forward();
    // At speed 40 and a 0.02 second frame this is 0.8 units. The negated test below also ends the
    // step on paused time and on NaN.
    const float flight = speed * world().time().deltaTime;
    if (!(flight > 0.0f)) {
        return;
    }
    const auto hit = world().service<engine::PhysicsWorld>().raycast(from, direction, flight);
    if (!hit) {
        own.setPosition(from + direction * flight);
        return;
    }
    own.setPosition(hit->point);
    spent_ = true;
    if (shooter::PlayerController* player = playerOwning(hit->collider->transform())) {
        player->takeDamage(damage, true);
    }
    world().destroy(gameObject());
}
