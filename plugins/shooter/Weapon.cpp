/*
 * Turns a pull of the trigger into rays or a rocket and keeps the magazine, the firing rate and
 * the reload. fire() first lets a due reload land, then checks rounds, rate and aim, and spends a
 * round only after the shot has left. Nothing here runs per frame: a reload finishes when
 * isReloading() is next called, so ammoInMagazine read directly can lag behind a reload that is
 * already due.
 */
#include "plugins/shooter/Weapon.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Instantiate.h"
#include "plugins/shooter/Explosive.h"
#include "plugins/shooter/HitReceiver.h"
#include "plugins/shooter/Rocket.h"

namespace shooter {

namespace {
const engine::Registration<Weapon> registration("Weapon", [](auto& t) {
    t.field("weaponName", &Weapon::weaponName);
    t.field("damage", &Weapon::damage);
    t.field("fireRate", &Weapon::fireRate);
    t.field("magazineSize", &Weapon::magazineSize);
    t.field("ammoInMagazine", &Weapon::ammoInMagazine);
    t.field("reloadSeconds", &Weapon::reloadSeconds);
    t.field("range", &Weapon::range);
    t.field("pellets", &Weapon::pellets);
    t.field("spreadDegrees", &Weapon::spreadDegrees);
    t.field("isRocketLauncher", &Weapon::isRocketLauncher);
    t.field("rocketTemplate", &Weapon::rocketTemplate);
});

constexpr float kTwoPi = 6.28318530718f;

engine::GameObject& rootOf(engine::GameObject& object) {
    engine::GameObject* at = &object;
    while (engine::GameObject* up = at->parent()) {
        at = up;
    }
    return *at;
}
}  // namespace

bool Weapon::fire(engine::Vec3 origin, engine::Vec3 direction, engine::GameObject* shooter) {
    // isReloading() has to come first: it may put a due reload's rounds into an empty magazine
    // before the count is tested.
    if (isReloading() || ammoInMagazine <= 0) {
        return false;
    }
    const double now = world().time().timeSinceStart;
    // The length test also protects the normalize below, which has no valid result for a zero
    // vector.
    if (now < nextShotTime_ || glm::length(direction) < 1e-6f) {
        return false;
    }
    engine::GameObject& from = shooter ? *shooter : rootOf(gameObject());
    direction = glm::normalize(direction);
    if (isRocketLauncher) {
        // Leaving here keeps the round and the rate timer untouched when no rocket was made.
        if (!launchRocket(origin, direction, from)) {
            return false;
        }
    } else {
        // However many rays are cast, the shot costs a single round.
        const int rays = std::max(1, pellets);
        for (int i = 0; i < rays; ++i) {
            castRay(origin, pelletDirection(direction), from);
        }
    }
    --ammoInMagazine;
    // Counted from this shot: at 3 shots per second, one fired at 10.0 allows the next at about
    // 10.33. The test avoids dividing by zero.
    nextShotTime_ = fireRate > 0.0f ? now + 1.0 / fireRate : now;
    return true;
}

void Weapon::castRay(engine::Vec3 origin, engine::Vec3 direction, engine::GameObject& shooter) {
    const auto& physics = world().service<engine::PhysicsWorld>();
    // The first collider outside the shooter's tree ends the loop, so the result depends on hits
    // arriving nearest first.
    for (const engine::RaycastHit& hit : physics.raycastAll(origin, direction, range)) {
        engine::GameObject& struck = hit.collider->gameObject();
        if (struck.transform().isSelfOrDescendantOf(shooter.transform())) {
            continue;
        }
        if (auto* receiver = struck.getComponent<HitReceiver>()) {
            // The sender goes into a copy, leaving the weapon's own damage as configured.
            Damage attack = damage;
            attack.sender = &shooter;
            receiver->receiveAttack(attack);
        }
        return;
    }
}

bool Weapon::launchRocket(engine::Vec3 origin, engine::Vec3 direction,
                          engine::GameObject& shooter) {
    const engine::GameObject* source = rocketTemplate.get();
    if (!source) {
        world().log().warning(fmt::format("Weapon '{}' on '{}': no rocket template", weaponName,
                                          gameObject().name()));
        return false;
    }
    engine::GameObject& rocket =
        engine::instantiate(*source, origin, engine::lookRotation(direction));
    engine::GameObject* sender = &shooter;
    if (auto* flight = rocket.getComponent<Rocket>()) {
        flight->launcher = sender;
    }
    if (auto* blast = rocket.getComponent<Explosive>()) {
        blast->damage = damage;
        blast->damage.sender = sender;
    }
    return true;
}

engine::Vec3 Weapon::pelletDirection(engine::Vec3 aim) {
    if (spreadDegrees <= 0.0f) {
        return aim;
    }
    // Each spread pellet draws twice, tilt before turn; changing the number or order of draws
    // shifts what later users of this generator get.
    engine::Random& random = world().random();
    // sqrt spreads the pellets evenly over the cone's cross-section instead of bunching them
    // at its axis.
    const float tilt = glm::radians(spreadDegrees) * std::sqrt(random.value());
    const float around = random.range(0.0f, kTwoPi);
    // The helper must not be nearly parallel to the aim, or the cross product shrinks towards
    // zero; an aim straight up therefore uses kRight.
    const engine::Vec3 helper = std::abs(aim.y) < 0.9f ? engine::kUp : engine::kRight;
    const engine::Vec3 side = glm::normalize(glm::cross(helper, aim));
    const engine::Vec3 lift = glm::cross(aim, side);
    const engine::Vec3 off = side * std::cos(around) + lift * std::sin(around);
    // off is a unit vector at right angles to the aim, so the ray leans by exactly tilt: a spread
    // of 10 degrees and a draw of 0.25 give 10 × 0.5 = 5 degrees.
    return glm::normalize(aim * std::cos(tilt) + off * std::sin(tilt));
}

int Weapon::reload(int availableRounds) {
    if (isReloading()) {
        return 0;
    }
    // With 5 of 12 rounds left, 20 available give 7 and 3 available give 3.
    const int taken = std::min(magazineSize - ammoInMagazine, availableRounds);
    if (taken <= 0) {
        return 0;
    }
    reloading_ = true;
    // The rounds wait here until the reload is due; the caller deducts the returned number from
    // its own stock.
    reloadingRounds_ = taken;
    reloadDoneTime_ = world().time().timeSinceStart + reloadSeconds;
    return taken;
}

bool Weapon::isReloading() {
    completeDueReload();
    return reloading_;
}

void Weapon::completeDueReload() {
    if (reloading_ && world().time().timeSinceStart >= reloadDoneTime_) {
        // Clearing the flag makes later calls add nothing, so the rounds land once.
        reloading_ = false;
        ammoInMagazine += reloadingRounds_;
        reloadingRounds_ = 0;
    }
}

}  // namespace shooter
