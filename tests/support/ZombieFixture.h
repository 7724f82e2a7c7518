#pragma once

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
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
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

/// A zombie's state machine as the bundled content sets it up: the six brain bools and the two
/// get-up bools; "Idle", "Walk", "Run" and "Attack" reached from one another by their bools, an
/// attack clip of 1 s whose blow lands at 0.5 s (`EndAttack`), and two get-up clips of 2 s
/// entered from any state by their bools, whose end calls `GotUpp` and returns to "Idle".
inline void describeZombieAnimator(engine::Animator& animator) {
    using engine::AnimatorParameterKind;
    for (const char* name : {"isIdle", "isWalk", "isRun", "isAttack", "isGetHit", "isEating",
                             "GetUpFromBack", "GetUpFromBelly"}) {
        animator.parameters.push_back({name, AnimatorParameterKind::Bool, 0.0f});
    }
    animator.states = {{"Idle", 1.0f, true, {}},
                       {"Walk", 1.0f, true, {}},
                       {"Run", 0.8f, true, {}},
                       {"Attack", 1.0f, true, {{0.5f, "EndAttack"}}},
                       {"GetUpFromBack", 2.0f, false, {{2.0f, "GotUpp"}}},
                       {"GetUpFromBelly", 2.0f, false, {{2.0f, "GotUpp"}}}};
    const std::pair<const char*, const char*> moves[] = {
        {"Idle", "isIdle"}, {"Walk", "isWalk"}, {"Run", "isRun"}, {"Attack", "isAttack"}};
    for (const auto& [from, fromBool] : moves) {
        for (const auto& [to, toBool] : moves) {
            if (from != to) {
                animator.transitions.push_back({from, to, {{toBool}}, 0.1f});
            }
        }
    }
    for (const char* getUp : {"GetUpFromBack", "GetUpFromBelly"}) {
        animator.transitions.push_back({"Any", getUp, {{getUp}}, 0.0f});
        animator.transitions.push_back({getUp, "Idle", {}, 0.1f, true, 1.0f});
    }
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

    /// One zombie: the root with agent, animator, sound, ragdoll, RagdollHelper and brain; its
    /// body ("Body", the object hidden at death) holds the hit body parts hips, spine and head
    /// (tagged "Zombie", kinematic bodies, relays with multipliers 1, 1, 3) and the feet.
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
        Zombie z;
        {
            engine::World::BuildScope scope(w.world);
            z.root = &w.object("Zombie");
            z.root->transform().setPosition(options.position);
            z.body = &w.object("Body", z.root);
            z.hips = &part("Hips", *z.body, {0.0f, 1.0f, 0.0f}, 1, false);
            z.spine = &part("Spine", *z.body, {0.0f, 1.35f, 0.0f}, 1, false);
            z.head = &part("Head", *z.body, {0.0f, 1.7f, 0.0f}, 3, true);
            auto& leftFoot = w.object("LeftFoot", z.body);
            leftFoot.transform().setLocalPosition({-0.15f, 0.1f, 0.0f});
            auto& rightFoot = w.object("RightFoot", z.body);
            rightFoot.transform().setLocalPosition({0.15f, 0.1f, 0.0f});
            auto& leftToes = w.object("LeftToes", &leftFoot);
            leftToes.transform().setLocalPosition({0.0f, -0.05f, 0.15f});
            auto& rightToes = w.object("RightToes", &rightFoot);
            rightToes.transform().setLocalPosition({0.0f, -0.05f, 0.15f});

            z.agent = &z.root->addComponent<engine::NavMeshAgent>();
            z.animator = &z.root->addComponent<engine::Animator>();
            describeZombieAnimator(*z.animator);
            using engine::HumanBone;
            z.animator->bones = {
                {HumanBone::Hips, z.hips},          {HumanBone::Spine, z.spine},
                {HumanBone::Head, z.head},          {HumanBone::LeftFoot, &leftFoot},
                {HumanBone::RightFoot, &rightFoot}, {HumanBone::LeftToes, &leftToes},
                {HumanBone::RightToes, &rightToes}};
            z.audio = &z.root->addComponent<engine::AudioSource>();
            z.audio->clip = {"groan", 2.0f};
            z.audio->playOnAwake = false;
            z.root->addComponent<shooter::Ragdoll>();
            z.helper = &z.root->addComponent<RagdollHelper>();
            z.ai = &z.root->addComponent<ZombieAI>();
            ZombieAI& ai = *z.ai;
            ai.zombieToActivate = corpseTemplate;
            ai.ZombieToDeactivate = z.body;
            ai.aiState = options.aiState;
            ai.HipPostion = z.hips;
            ai.NavSpeed = options.navSpeed;
            ai.CurrentHealth = options.health;
            ai.vDamage = {10, "bite", {}};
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
    engine::GameObject& part(const char* name, engine::GameObject& parent, engine::Vec3 at,
                             int headDamage, bool sphere) {
        engine::GameObject& object = w.object(name, &parent);
        object.setTag("Zombie");
        object.transform().setLocalPosition(at);
        if (sphere) {
            object.addComponent<engine::SphereCollider>().radius = 0.15f;
        } else {
            auto& capsule = object.addComponent<engine::CapsuleCollider>();
            capsule.radius = 0.2f;
            capsule.height = 0.5f;
        }
        object.addComponent<engine::RigidBody>().isKinematic = true;
        object.addComponent<ZombieHitRelay>().headDamage = headDamage;
        return object;
    }
    engine::GameObject& marker(const char* name, engine::Vec3 at) {
        engine::GameObject& object = w.object(name);
        object.transform().setPosition(at);
        return object;
    }
};

}  // namespace test
