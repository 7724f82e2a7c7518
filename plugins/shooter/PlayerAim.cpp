/*
 * Turns the aim axes and two buttons into the character's facing and calls on the WeaponManager
 * beside it. Input ids are looked up once at creation and read in the late step. The aim direction
 * is handed over before reload and fire, so a shot in the same frame already has it.
 */
#include "plugins/shooter/PlayerAim.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/ShooterInput.h"
#include "plugins/shooter/WeaponManager.h"

namespace shooter {

namespace {
const engine::Registration<PlayerAim> registration("PlayerAim", nullptr);

constexpr float kDeadZone = 1e-3f;
}  // namespace

void PlayerAim::onCreate() {
    auto& input = world().service<engine::Input>();
    aimX_ = input.axisId("AimX");
    aimZ_ = input.axisId("AimZ");
    fire_ = input.buttonId("Fire");
    reload_ = input.buttonId("Reload");
}

engine::Vec3 PlayerAim::aimAxes() const {
    const auto& input = world().service<engine::Input>();
    return {input.getAxis(aimX_), 0.0f, input.getAxis(aimZ_)};
}

bool PlayerAim::isAiming() const {
    return glm::length(aimAxes()) > kDeadZone;
}

void PlayerAim::onLateUpdate() {
    if (world().timeScale() <= 0.0f || !world().service<ShooterInput>().inputEnabled()) {
        return;
    }
    if (const auto* player = getComponent<PlayerController>(); player && player->isDead()) {
        return;
    }
    auto* manager = getComponent<WeaponManager>();
    if (!manager) {
        return;
    }
    const engine::Vec3 aim = aimAxes();
    // This test also keeps normalize away from a zero vector, which has no direction.
    if (isAiming()) {
        const engine::Vec3 direction = glm::normalize(aim);
        transform().setRotation(engine::lookRotation(direction));
        manager->setAimDirection(direction);
    } else {
        manager->setAimDirection(engine::Vec3{0.0f});
    }
    const auto& input = world().service<engine::Input>();
    if (input.getButtonDown(reload_)) {
        manager->reload();
    }
    // The held state is read here, so fire() is called each frame while the button is down.
    if (input.getButton(fire_)) {
        manager->fire();
    }
}

}  // namespace shooter
