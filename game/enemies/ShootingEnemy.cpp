/*
 * Runs an armed enemy that patrols, chases and shoots, with the rules given at construction
 * settling where variants differ. `onStart` fills the handles and pose ids that the other methods
 * use. Each update then passes its gates, measures the distance to the player and picks running,
 * shooting or patrolling, which set the agent's speed and the pose. Trigger contacts and hits
 * raise the `threat` and `detected` flags that open those gates, and delayed operations end the
 * alerts.
 */
#include "game/enemies/ShootingEnemy.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Instantiate.h"
#include "game/enemies/EnemyMoves.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/WeaponManager.h"

using namespace engine::log_literals;

namespace {

constexpr float kPatrolArrivedDistance = 3.0f;
constexpr float kPauseSeconds = 5.0f;
constexpr float kWalkSpeed = 1.5f;
constexpr float kAlertFarthest = 100.0f;
constexpr double kGunshotSeconds = 5.0;
constexpr double kAlertSeconds = 5.0;
constexpr float kHowlVolume = 1.0f;
constexpr float kGrowlVolume = 0.7f;

// Indexed by `Pose`, so the order has to follow that enum; `onStart` turns these names into the
// state ids that `show` plays.
constexpr const char* kPoseNames[] = {"Idle", "RelaxedWalk", "RunAim", "Pistol_Shoot",
                                      "reaction_hard"};

}  // namespace

ShootingEnemy::ShootingEnemy(const ShootingEnemyRules& rules)
    : threat(rules.threatAtStart), rules_(rules) {}

void ShootingEnemy::onStart() {
    engine::GameObject& self = gameObject();
    navmesh = self.getComponent<engine::NavMeshAgent>();
    aud = self.getComponent<engine::AudioSource>();
    anim = self.getComponent<engine::Animator>();
    engine::GameObject* found = world().findWithTag("Player");
    // Both handles are overwritten with the tagged object. When none is found they are empty and
    // `onUpdate` returns at its first test.
    player = found;
    playerTransform = found;
    if (engine::Animator* animator = anim.get()) {
        for (int i = 0; i < static_cast<int>(Pose::Count); ++i) {
            poses_[i] = animator->stateId(kPoseNames[i]);
        }
    }
}

void ShootingEnemy::prefetchStepData() const {
    if (const engine::NavMeshAgent* agent = navmesh.get()) {
        agent->prefetch();
    }
}

void ShootingEnemy::onUpdate() {
    if (!threat || !player) {
        return;
    }
    const float deltaSeconds = world().time().deltaTime;
    engine::NavMeshAgent* agent = navmesh.get();

    // Tested before the agent check, because `playerDeadPatrol` does its own null test. A player
    // without a controller counts as alive.
    if (shooter::PlayerController* controller = playerController();
        controller && !(controller->currentHealth > 0.0f)) {
        playerDeadPatrol(agent, deltaSeconds);
        return;
    }
    if (!agent || !agent->enabled()) {
        return;
    }

    const engine::Vec3 target = playerPosition();
    const float d = glm::distance(target, transform().position());
    const float boundary = shootBoundary();

    if (d <= gunShotHearDistance && shooter::WeaponManager::shoot) {
        RunOnShot = true;
        invoke("gunfiredfalse", kGunshotSeconds);
    }

    // An alert skips the need for detection as well as `chaseLimit` and `loseDistance`. With a
    // boundary of 10, a distance of 50 makes it run and 6 makes it shoot; at exactly 10, or from
    // 100 on, no new order is given in this frame.
    if (RunOnShot) {
        world().log().info("inside run shot"_line);
        if (boundary < d && d < kAlertFarthest) {
            runAt(*agent, target, deltaSeconds);
        } else if (d < boundary) {
            standAndShoot(*agent, target, deltaSeconds);
        }
        return;
    }

    // `startwalk` carries the previous frame's decision, so patrolling begins one frame after it
    // is chosen. When the player has just been noticed, a last patrol step still runs and the
    // chase or shooting below overrides its speed and pose.
    if (startwalk) {
        patrolStep(*agent, deltaSeconds);
    }
    startwalk = false;
    const bool noticed = !rules_.needsDetection || detected;
    // Both comparisons are strict, so a player exactly on the boundary falls through to
    // patrolling.
    if (noticed && boundary < d && d < rules_.chaseLimit) {
        runAt(*agent, target, deltaSeconds);
    } else if (noticed && d < boundary) {
        standAndShoot(*agent, target, deltaSeconds);
    } else {
        startwalk = true;
    }

    // Checked after the move was chosen: at 25 units with a limit of 20, the enemy may still be
    // sent running in this frame and patrols from the next. A limit of 0 turns the test off.
    if (rules_.loseDistance > 0.0f && d > rules_.loseDistance) {
        world().log().info("far"_line);
        detected = false;
        startwalk = true;
    }
}

void ShootingEnemy::playerDeadPatrol(engine::NavMeshAgent* agent, float deltaSeconds) {
    if (!agent) {
        return;
    }
    const bool pausing = agent->remainingDistanceBelow(kPatrolArrivedDistance);
    if (pausing) {
        pause(*agent, deltaSeconds);
    }
    const Pose pose = pausing ? Pose::Idle : Pose::RelaxedWalk;
    // A cross-fade time above 0 blends to the state by name; 0 switches to it through the stored
    // id.
    if (rules_.playerDeadCrossFade > 0.0f) {
        if (engine::Animator* animator = anim.get()) {
            animator->crossFadeNormalized(kPoseNames[static_cast<int>(pose)],
                                          rules_.playerDeadCrossFade);
        }
    } else {
        show(pose);
    }
}

void ShootingEnemy::patrolStep(engine::NavMeshAgent& agent, float deltaSeconds) {
    world().log().info("shloud walk"_line);
    if (agent.remainingDistanceBelow(kPatrolArrivedDistance)) {
        show(Pose::Idle);
        // The message is put together only when the log keeps Info lines, which spares building
        // the string otherwise.
        if (pause(agent, deltaSeconds) && world().log().keeps(engine::LogLevel::Info)) {
            world().log().info("WAlk" + gameObject().name());
        }
        return;
    }
    show(Pose::RelaxedWalk);
}

// Counts down one frame of the stop at a walking point and returns true only in the frame that
// ends it. From 5 s at 0.02 s a frame this takes about 250 calls. A countdown broken off by a
// chase goes on later from the seconds left.
bool ShootingEnemy::pause(engine::NavMeshAgent& agent, float deltaSeconds) {
    agent.speed = 0.0f;
    Timeleft -= deltaSeconds;
    if (Timeleft > 0.0f) {
        return false;
    }
    agent.speed = kWalkSpeed;
    Timeleft = kPauseSeconds;
    GoToNextWalkingPoint();
    return true;
}

void ShootingEnemy::runAt(engine::NavMeshAgent& agent, engine::Vec3 target, float deltaSeconds) {
    agent.setDestination(target);
    agent.speed = rules_.runSpeed;
    if (rules_.turnsWhileRunning) {
        turnTowards(target, deltaSeconds);
    }
    show(Pose::RunAim);
}

void ShootingEnemy::standAndShoot(engine::NavMeshAgent& agent, engine::Vec3 target,
                                  float deltaSeconds) {
    // Speed alone holds the enemy in place; the agent's destination is left as it was.
    agent.speed = 0.0f;
    turnTowards(target, deltaSeconds);
    show(Pose::PistolShoot);
}

void ShootingEnemy::turnTowards(engine::Vec3 target, float deltaSeconds) {
    // Scaled by the frame time so that turning does not depend on the frame rate: a
    // `rotationSpeed` of 5 and a frame of 0.02 s pass on 0.1.
    enemy_moves::turnTowards(transform(), target, static_cast<float>(rotationSpeed) * deltaSeconds);
}

void ShootingEnemy::show(Pose pose) {
    if (engine::Animator* animator = anim.get()) {
        animator->play(poses_[static_cast<int>(pose)]);
    }
}

float ShootingEnemy::shootBoundary() const {
    return rules_.fixedShootDistance > 0.0f ? rules_.fixedShootDistance : shootingDistance;
}

void ShootingEnemy::onTriggerEnter(engine::Collider& other) {
    engine::GameObject* body = &other.gameObject();
    if (body->tag() != "Player") {
        // The touching collider may sit on a limb, so the tag is also looked for on the rigid body
        // it belongs to. The weapon is then read from whichever object carried the tag.
        engine::RigidBody* rigidBody = other.attachedRigidBody();
        if (!rigidBody || rigidBody->gameObject().tag() != "Player") {
            return;
        }
        body = &rigidBody->gameObject();
    }
    if (auto* weapons = body->getComponent<shooter::WeaponManager>();
        weapons && weapons->rightWeapon) {
        threat = true;
    }
    detected = true;
}

void ShootingEnemy::GoToNextWalkingPoint() {
    enemy_moves::goToNextWalkingPoint(WalkPoints, WalkDestinationPoints, navmesh.get());
}

void ShootingEnemy::Damage(int damage) {
    if (Health <= 0) {
        Die();
        return;
    }
    threat = true;
    detected = true;
    // With the agent off, `onUpdate` stops before choosing a move, so the reaction is not replaced
    // by running or shooting until `navmeshTrue` switches the agent on.
    if (rules_.hitStops) {
        if (navmesh) {
            navmesh->setEnabled(false);
        }
        Health -= damage;
        show(Pose::ReactionHard);
    } else {
        Health -= damage;
    }
    invoke("runOnShotFalse", kAlertSeconds);
    // Tested after the subtraction, so the hit that brings health to 0 kills in the same call: 30
    // health less 30 damage ends in `Die`.
    if (Health <= 0) {
        Die();
    }
}

void ShootingEnemy::Die() {
    // The rule decides what `OnDeath` listeners meet: the listed colliders already inactive, or
    // still active until the event has fired. Agent and animator are off by then in both cases.
    if (rules_.collidersFirstAtDeath) {
        for (const engine::ObjectRef& object : colliders) {
            engine::setActive(object, false);
        }
    }
    if (navmesh) {
        navmesh->setEnabled(false);
    }
    if (anim) {
        anim->setEnabled(false);
    }
    OnDeath.fire();
    if (!rules_.collidersFirstAtDeath) {
        for (const engine::ObjectRef& object : colliders) {
            engine::setActive(object, false);
        }
    }
}

void ShootingEnemy::gunfiredfalse() {
    // This flag is shared, so lowering it ends the gunshot for all enemies and not just for the
    // one that heard it.
    shooter::WeaponManager::shoot = false;
}

void ShootingEnemy::runOnShotFalse() {
    RunOnShot = false;
}

void ShootingEnemy::instBullet() {
    engine::GameObject* muzzle = bulletSpawnPoint.get();
    engine::GameObject* shot = bullet.get();
    // Without a muzzle or a bullet to copy, the call does nothing.
    if (muzzle && shot) {
        engine::instantiate(*shot, muzzle->transform().position(), muzzle->transform().rotation());
    }
}

void ShootingEnemy::ragdelay() {
    if (anim) {
        anim->setEnabled(false);
    }
}

void ShootingEnemy::navmeshTrue() {
    if (navmesh) {
        navmesh->setEnabled(true);
    }
}

void ShootingEnemy::Deactivate() {
    gameObject().setActive(false);
}

void ShootingEnemy::playHowlSound() {
    if (engine::AudioSource* own = aud.get()) {
        own->volume = kHowlVolume;
        own->playOneShot(wolfHowlSound);
    }
}

void ShootingEnemy::playGrowlSound() {
    if (engine::AudioSource* own = aud.get()) {
        own->volume = kGrowlVolume;
        // A growl is dropped while the source is still playing; a howl has no such test.
        if (!own->isPlaying()) {
            own->playOneShot(wolfGrowlSound);
        }
    }
}

engine::Vec3 ShootingEnemy::playerPosition() const {
    return enemy_moves::positionOf(playerTransform, player, transform().position());
}

shooter::PlayerController* ShootingEnemy::playerController() {
    return playerLookup_.of(player);
}
