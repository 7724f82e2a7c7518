#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/ResourceStore.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/support/TestWorld.h"

namespace test {

/// Distance on the ground plane.
inline float flatDistance(engine::Vec3 a, engine::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// A flat walkable floor from x = -50 to 50 and z = -20 to 20 (top at y = 0) with its
/// navigation mesh, the player as the levels make it (tagged "Player", a PlayerController, a
/// WeaponManager with an empty hand, a capsule reaching just below its feet on a kinematic
/// body, and a first child "PlayerChest" 1.2 above its feet) far from the origin, and the
/// armed enemies copied from the content's own templates (content/templates/Enemies.json).
/// The class-wide gunshot flag starts lowered.
class ArmedEnemyFixture {
  public:
    static constexpr engine::Vec3 kPlayerFar{-45.0f, 0.0f, -15.0f};

    explicit ArmedEnemyFixture(TestWorld& world) : w(world) {
        shooter::WeaponManager::shoot = false;
        {
            engine::World::BuildScope scope(w.world);
            w.object("nav settings").addComponent<engine::NavMeshSettings>().cellSize = 0.3f;
            engine::GameObject& floor = w.object("Floor");
            floor.transform().setPosition({0.0f, -0.5f, 0.0f});
            auto& ground = floor.addComponent<engine::BoxCollider>();
            ground.size = {100.0f, 1.0f, 40.0f};
            ground.navArea = engine::NavArea::Walkable;

            playerObject = &w.object("Carlos");
            playerObject->setTag("Player");
            playerObject->transform().setPosition(kPlayerFar);
            player = &playerObject->addComponent<shooter::PlayerController>();
            weapons = &playerObject->addComponent<shooter::WeaponManager>();
            auto& capsule = playerObject->addComponent<engine::CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 1.9f;
            capsule.center = {0.0f, 0.9f, 0.0f};
            auto& body = playerObject->addComponent<engine::RigidBody>();
            body.isKinematic = true;
            body.useGravity = false;
            w.object("PlayerChest", playerObject).transform().setLocalPosition({0.0f, 1.2f, 0.0f});
            gun = &w.object("Rifle", playerObject).addComponent<shooter::Weapon>();
        }
        w.world.service<engine::NavigationWorld>().rebuild();
        w.world.service<engine::ResourceStore>().setFolder(std::filesystem::path(ZS_SOURCE_DIR) /
                                                           "content/templates");
    }

    /// A copy of the content's template `name` ("ShootingAI", "ZombieAI1", "NewEnemyAi") at
    /// `position`, facing +Z, with walking points at `walkPoints`.
    template <class Brain>
    Brain& enemy(const char* name, engine::Vec3 position,
                 const std::vector<engine::Vec3>& walkPoints = {}) {
        engine::GameObject* source = w.world.service<engine::ResourceStore>().load(name);
        engine::GameObject& copy = engine::instantiate(*source, position);
        Brain& brain = *copy.getComponent<Brain>();
        for (engine::Vec3 at : walkPoints) {
            engine::GameObject& point = w.object("walk point");
            point.transform().setPosition(at);
            brain.WalkPoints.emplace_back(&point);
        }
        return brain;
    }

    /// Puts the player at `offset` from `enemy`'s position.
    void placePlayer(const engine::Component& enemy, engine::Vec3 offset) {
        playerObject->transform().setPosition(enemy.transform().position() + offset);
    }
    void arm() { weapons->rightWeapon = gun; }

    /// The state playing on `enemy`'s animator.
    static std::string state(const engine::Component& enemy) {
        return enemy.getComponent<engine::Animator>()->currentStateName();
    }
    static engine::NavMeshAgent& agent(const engine::Component& enemy) {
        return *enemy.getComponent<engine::NavMeshAgent>();
    }

    TestWorld& w;
    engine::GameObject* playerObject = nullptr;
    shooter::PlayerController* player = nullptr;
    shooter::WeaponManager* weapons = nullptr;
    shooter::Weapon* gun = nullptr;
};

}  // namespace test
