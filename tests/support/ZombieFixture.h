#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/ResourceStore.h"
#include "game/enemies/DeadZombie.h"
#include "game/enemies/RagdollHelper.h"
#include "game/enemies/ZombieAI.h"
#include "game/enemies/ZombieHitRelay.h"
#include "game/enemies/zombieRagdoll.h"
#include "game/level/GameController.h"
#include "game/scripting/IAmPlayer.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Ragdoll.h"
#include "tests/support/TestWorld.h"

namespace test {

/// A vector's bits as text, for comparing what two runs saw bit for bit.
inline std::string exact(engine::Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%a %a %a)", v.x, v.y, v.z);
    return text;
}

inline engine::PhysicsWorld& physicsOf(TestWorld& w) {
    return w.world.service<engine::PhysicsWorld>();
}

/// The bundled content's zombie template (content/templates/Zombie.json, written by
/// scripts/content_zombies.py from the same code as the levels' zombies), loaded into `world`'s
/// named-resource store.
inline engine::GameObject& contentZombieTemplate(engine::World& world) {
    auto& store = world.service<engine::ResourceStore>();
    if (store.folder().empty()) {
        store.setFolder(std::filesystem::path(ZS_SOURCE_DIR) / "content" / "templates");
    }
    engine::GameObject* zombie = store.load("Zombie");
    if (!zombie) {
        throw std::runtime_error("the content has no zombie template");
    }
    return *zombie;
}

/// Gives `animator` the parameters, clips and transitions of the content's zombie (its six
/// brain bools and two get-up bools, the attack clip whose blow lands through `EndAttack`, the
/// get-up clips whose end calls `GotUpp`), for characters built without the whole template.
inline void useZombieAnimator(engine::World& world, engine::Animator& animator) {
    const auto& zombie = *contentZombieTemplate(world).getComponent<engine::Animator>();
    animator.parameters = zombie.parameters;
    animator.states = zombie.states;
    animator.transitions = zombie.transitions;
    animator.defaultState = zombie.defaultState;
}

/// A flat level for the zombie tests: a walkable floor from x = -20 to 80 and z = -20 to 20
/// (top at y = 0) with its navigation mesh, a GameController (LevelTimer 100), and the player
/// (tagged "Player", with a PlayerController and IAmPlayer) at `kPlayerStart`, out of reach of
/// zombies placed near the origin. `zombie()` adds zombies
/// as a level scene places them. The class-wide kill count and revive index start at 0.
class ZombieFixture {
  public:
    struct Options {
        engine::Vec3 position{0.0f, 0.0f, 0.0f};
        AiState aiState = AiState::AI;
        int health = 100;
        float navSpeed = 2.0f;
        std::vector<engine::Vec3> walkPoints;
        std::vector<engine::Vec3> revivePositions;
    };

    /// One zombie, a copy of the content's zombie template (contentZombieTemplate): the root
    /// with agent, animator, sound, ragdoll, RagdollHelper and brain; its body ("Body", the
    /// object hidden at death) holds the hit body parts hips, spine and head (tagged "Zombie",
    /// kinematic bodies, relays with multipliers 1, 1, 3) and the feet. The options and the
    /// fixture's corpse template are set on the copy before its creation steps run.
    struct Zombie {
        engine::GameObject* root = nullptr;
        engine::GameObject* body = nullptr;
        engine::GameObject* hips = nullptr;
        engine::GameObject* spine = nullptr;
        engine::GameObject* head = nullptr;
        ZombieAI* ai = nullptr;
        engine::NavMeshAgent* agent = nullptr;
        engine::Animator* animator = nullptr;
        engine::AudioSource* audio = nullptr;
        RagdollHelper* helper = nullptr;
        std::vector<ZombieHitRelay*> relays;
        std::vector<engine::GameObject*> walkPoints, revivePositions;

        bool anim(const char* name) const { return animator->getBool(name); }
        engine::Vec3 position() const { return root->transform().position(); }
    };

    static constexpr engine::Vec3 kPlayerStart{-15.0f, 0.0f, -15.0f};

    explicit ZombieFixture(TestWorld& world) : w(world) {
        GameController::zombieKill = 0;
        ZombieAI::TempCounter = 0.0f;
        {
            engine::World::BuildScope scope(w.world);
            auto& settings = w.object("nav settings").addComponent<engine::NavMeshSettings>();
            settings.cellSize = 0.3f;
            engine::GameObject& floor = w.object("floor");
            floor.transform().setPosition({30.0f, -0.5f, 0.0f});
            auto& ground = floor.addComponent<engine::BoxCollider>();
            ground.size = {100.0f, 1.0f, 40.0f};
            ground.navArea = engine::NavArea::Walkable;

            controller = &w.object("game controller").addComponent<GameController>();
            controller->LevelTimer = 100.0f;

            playerObject = &w.object("Player");
            playerObject->setTag("Player");
            playerObject->transform().setPosition(kPlayerStart);
            player = &playerObject->addComponent<shooter::PlayerController>();
            playerObject->addComponent<IAmPlayer>();

            corpseTemplate = &makeCorpse("Corpse", false);
            bossCorpseTemplate = &makeCorpse("BossCorpse", true);
        }
        w.world.service<engine::NavigationWorld>().rebuild();
    }

    /// A corpse template: a dynamic body (no gravity, so only the push moves it) with a sphere,
    /// zombieRagdoll (thrust 50), DeadZombie and a renderer whose material starts whole.
    engine::GameObject& makeCorpse(const std::string& name, bool boss) {
        engine::World::BuildScope scope(w.world);
        engine::GameObject& corpse = w.object(name);
        corpse.addComponent<engine::SphereCollider>().radius = 0.3f;
        auto& body = corpse.addComponent<engine::RigidBody>();
        body.useGravity = false;
        auto& renderer = corpse.addComponent<engine::Renderer>();
        engine::Material skin;
        skin.name = "ZombieSkin";
        skin.setFloat("_DissolveAmount", 1.0f);
        renderer.sceneMaterials = {skin};
        auto& push = corpse.addComponent<zombieRagdoll>();
        push.thrust = 50.0f;
        push.rb = &body;
        push.isBoss = boss;
        corpse.addComponent<DeadZombie>().mesh = {&renderer};
        w.world.markTemplate(corpse);
        return corpse;
    }

    Zombie zombie(const Options& options) {
        engine::GameObject& source = contentZombieTemplate(w.world);
        Zombie z;
        {
            engine::World::BuildScope scope(w.world);
            z.root = &engine::instantiate(source, options.position);
            z.body = z.root->findChild("Body");
            z.hips = z.body->findChild("Hips");
            z.spine = z.body->findChild("Spine");
            z.head = z.body->findChild("Head");
            z.agent = z.root->getComponent<engine::NavMeshAgent>();
            z.animator = z.root->getComponent<engine::Animator>();
            z.audio = z.root->getComponent<engine::AudioSource>();
            z.helper = z.root->getComponent<RagdollHelper>();
            z.ai = z.root->getComponent<ZombieAI>();
            ZombieAI& ai = *z.ai;
            ai.zombieToActivate = corpseTemplate;
            ai.aiState = options.aiState;
            ai.NavSpeed = options.navSpeed;
            ai.CurrentHealth = options.health;
            for (engine::Vec3 at : options.walkPoints) {
                z.walkPoints.push_back(&marker("walk point", at));
                ai.WalkPoints.emplace_back(z.walkPoints.back());
            }
            for (engine::Vec3 at : options.revivePositions) {
                z.revivePositions.push_back(&marker("revive position", at));
                ai.RevivePosition.emplace_back(z.revivePositions.back());
            }
            z.relays = {z.hips->getComponent<ZombieHitRelay>(),
                        z.spine->getComponent<ZombieHitRelay>(),
                        z.head->getComponent<ZombieHitRelay>()};
        }
        return z;
    }

    /// Puts the player at `offset` from the zombie's current position (same height).
    void placePlayer(const Zombie& z, engine::Vec3 offset) {
        playerObject->transform().setPosition(z.position() + offset);
    }

    /// Runs `seconds` of frames of `frameSeconds` (coarse frames for the long revive waits).
    void advance(double seconds, float frameSeconds = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / frameSeconds + 0.5);
        w.frames(frames, frameSeconds);
    }

    TestWorld& w;
    GameController* controller = nullptr;
    engine::GameObject* playerObject = nullptr;
    shooter::PlayerController* player = nullptr;
    engine::GameObject* corpseTemplate = nullptr;
    engine::GameObject* bossCorpseTemplate = nullptr;

  private:
    engine::GameObject& marker(const char* name, engine::Vec3 at) {
        engine::GameObject& object = w.object(name);
        object.transform().setPosition(at);
        return object;
    }
};

}  // namespace test
