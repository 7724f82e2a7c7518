/*
 * Answers a player entering a trigger according to whether a right-hand weapon is held. Unarmed
 * visits advance count and fire one scene event each until the three are used up; the other visits
 * go to narrowDetection, which changes the AI and the sphere on the first child.
 */
#include "game/weapons/CheckForPlayerGun.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "plugins/shooter/AIController.h"
#include "plugins/shooter/WeaponManager.h"

namespace {

const engine::Registration<CheckForPlayerGun> registration("CheckForPlayerGun", [](auto& t) {
    t.field("trigger1", &CheckForPlayerGun::trigger1);
    t.field("trigger2", &CheckForPlayerGun::trigger2);
    t.field("trigger3", &CheckForPlayerGun::trigger3);
    t.field("count", &CheckForPlayerGun::count);
    t.op("offthis", &CheckForPlayerGun::offthis);
});

constexpr float kNarrowMaxDetection = 5.0f;
constexpr float kNarrowMinDetection = 2.0f;
constexpr float kNarrowTriggerRadius = 5.0f;

}  // namespace

void CheckForPlayerGun::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& visitor = other.gameObject();
    if (!visitor.compareTag("Player")) {
        return;
    }
    const auto* manager = visitor.getComponent<shooter::WeaponManager>();
    if (!manager) {
        throw std::runtime_error("the player has no WeaponManager");
    }
    if (!manager->rightWeapon) {
        const int visits = count;
        // Raised before the event fires, so a handler already sees this visit counted. The switch
        // uses the old value: visits 0, 1 and 2 fire and return, while 3 falls through to the
        // narrowing.
        count = visits + 1;
        switch (visits) {
            case 0:
                trigger1.fire();
                return;
            case 1:
                trigger2.fire();
                return;
            case 2:
                trigger3.fire();
                return;
            default:
                break;
        }
    }
    narrowDetection();
}

void CheckForPlayerGun::offthis() {
    world().destroy(*this);
}

void CheckForPlayerGun::narrowDetection() {
    auto* ai = getComponent<shooter::AIController>();
    if (!ai) {
        throw std::runtime_error("no AIController on this object");
    }
    ai->maxDetectionDistance = kNarrowMaxDetection;
    ai->minDetectionDistance = kNarrowMinDetection;
    const std::vector<engine::GameObject*> children = gameObject().children();
    // Only the first child is examined, so the order of children matters. Having no children ends
    // in the same error as a first child without a sphere.
    engine::SphereCollider* sphere =
        children.empty() ? nullptr : children[0]->getComponent<engine::SphereCollider>();
    if (!sphere) {
        throw std::runtime_error("no SphereCollider on the first child");
    }
    sphere->radius = kNarrowTriggerRadius;
}
