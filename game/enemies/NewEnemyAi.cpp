/*
 * Drives a soldier that patrols, checks out noises, chases the player and strikes at arm's length.
 * Each update measures the distance, runs the sight test and picks at most one behaviour: sight
 * comes before sound, and sound before the memory of a recent chase held in chaseTime. The
 * behaviours steer the agent and set the animator's flags through show. The enabled agent is the
 * master switch: Shoot and Die turn it off, which halts the decisions until NAVMeshEnable or getup
 * turns it on. Damage to the player is dealt separately, in EndAttack.
 */
#include "game/enemies/NewEnemyAi.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/debug/DebugDraw.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/enemies/EnemyMoves.h"
#include "game/enemies/RagdollHelper.h"
#include "plugins/shooter/PlayerController.h"

using namespace engine::log_literals;

namespace {

const engine::Registration<NewEnemyAi> registration("NewEnemyAi", [](auto& t) {
    t.field("Health", &NewEnemyAi::Health);
    t.field("Player", &NewEnemyAi::Player);
    t.field("navmesh", &NewEnemyAi::navmesh);
    t.field("anim", &NewEnemyAi::anim);
    t.field("WalkDestinationPoints", &NewEnemyAi::WalkDestinationPoints);
    t.field("Timeleft", &NewEnemyAi::Timeleft);
    t.field("rotationSpeed", &NewEnemyAi::rotationSpeed);
    t.field("isInFov", &NewEnemyAi::isInFov);
    t.field("heardSoundPosition", &NewEnemyAi::heardSoundPosition);
    t.field("chaseTime", &NewEnemyAi::chaseTime);
    t.field("heardSound", &NewEnemyAi::heardSound);
    t.field("VisionCenterPoint", &NewEnemyAi::VisionCenterPoint);
    t.field("MaxAngle", &NewEnemyAi::MaxAngle);
    t.field("MaxRadius", &NewEnemyAi::MaxRadius);
    t.field("WalkPoints", &NewEnemyAi::WalkPoints);
    t.field("OnDeath", &NewEnemyAi::OnDeath);
    t.field("OnGetup", &NewEnemyAi::OnGetup);
    t.field("attackDamage", &NewEnemyAi::attackDamage);
    t.field("attackReach", &NewEnemyAi::attackReach);

    t.op("findPlayerWithDelay", &NewEnemyAi::findPlayerWithDelay);
    t.op("Patrol", &NewEnemyAi::Patrol);
    t.op("Investigation", &NewEnemyAi::Investigation);
    t.op("Chase", &NewEnemyAi::Chase);
    t.op("Shoot", &NewEnemyAi::Shoot);
    t.op("GoToNextWalkingPoint", &NewEnemyAi::GoToNextWalkingPoint);
    t.op("Damage", &NewEnemyAi::Damage);
    t.op("Die", &NewEnemyAi::Die);
    t.op("getup", &NewEnemyAi::getup);
    t.op("NAVMeshEnable", &NewEnemyAi::NAVMeshEnable);
    t.op("lastPos", &NewEnemyAi::lastPos);
    t.op("GotUpp", &NewEnemyAi::GotUpp);
    t.op("EndAttack", &NewEnemyAi::EndAttack);
});

constexpr double kFindPlayerDelaySeconds = 0.2;
constexpr float kNearDistance = 3.0f;
constexpr float kArmsLength = 1.0f;
constexpr float kChaseMemorySeconds = 5.0f;
constexpr float kPatrolArrivedDistance = 3.0f;
constexpr float kPauseSeconds = 5.0f;
constexpr float kWalkSpeed = 1.5f;
constexpr float kRunSpeed = 3.5f;
constexpr float kInvestigatedDistance = 2.0f;
constexpr int kGetUpHealth = 100;

constexpr engine::Color kSightColor{1.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kViewColor{0.0f, 0.5f, 1.0f, 1.0f};
constexpr engine::Color kSeenColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr engine::Color kUnseenColor{0.0f, 1.0f, 0.0f, 1.0f};

/// The angle between two directions in degrees; 0 when either is (nearly) zero.
float angleDegrees(engine::Vec3 a, engine::Vec3 b) {
    const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (!(lengths > 1e-15f)) {
        return 0.0f;
    }
    // Rounding can push the quotient of two parallel directions slightly past 1, where acos yields
    // NaN; the clamp prevents that.
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}

/// The sight sphere's colliders: one buffer for every soldier of the thread, since sight tests
/// never overlap and a world runs on one thread.
std::span<engine::Collider*> sightBuffer() {
    static thread_local std::vector<engine::Collider*> buffer(NewEnemyAi::kSightBufferSize);
    return buffer;
}

}  // namespace

void NewEnemyAi::onStart() {
    // Until the search runs, updates work with the Player set in the scene, or do nothing if there
    // is none.
    invoke("findPlayerWithDelay", kFindPlayerDelaySeconds);
    engine::GameObject& self = gameObject();
    navmesh = self.getComponent<engine::NavMeshAgent>();
    anim = self.getComponent<engine::Animator>();
    if (engine::Animator* animator = anim.get()) {
        isIdle_ = animator->paramId("isIdle");
        isWalk_ = animator->paramId("isWalk");
        isRun_ = animator->paramId("isRun");
        isAttack_ = animator->paramId("isAttack");
        isGetHit_ = animator->paramId("isGetHit");
        isShout_ = animator->paramId("isShout");
    }
    debugDraw_ = &world().service<engine::DebugDraw>();
}

void NewEnemyAi::findPlayerWithDelay() {
    // A search that finds no one keeps the player the scene named.
    if (engine::GameObject* found = world().findWithTag("Player")) {
        Player = found;
    }
}

void NewEnemyAi::prefetchStepData() const {
    enemy_moves::prefetchAgentAndAnimator(navmesh.get(), anim.get());
}

void NewEnemyAi::onUpdate() {
    engine::NavMeshAgent* agent = navmesh.get();
    // With the agent off nothing is sensed and chaseTime does not run down, so a strike or a death
    // freezes the brain as it stands.
    if (!agent || !agent->enabled()) {
        return;
    }
    engine::GameObject* target = Player.get();
    if (!target) {
        return;
    }
    const float d = glm::distance(target->transform().position(), transform().position());
    engine::GameObject* eye = VisionCenterPoint.get();
    // The test also acts: a sighting turns the soldier a little towards the player. Without an eye
    // object the soldier is blind and relies on sound and chase memory.
    isInFov = eye && inFov(eye->transform(), target->transform(), MaxAngle, MaxRadius);
    engine::Log& log = world().log();

    // Patrol needs the player more than 3 units away. Nearer than that, with nothing seen, heard
    // or remembered, no branch below acts either and the agent keeps its last orders.
    if (d > kNearDistance && !isInFov && !heardSound && chaseTime <= 0.0f) {
        Patrol();
        log.info("in Patrol"_line);
        return;
    }
    bool attackAllowed = false;
    if (isInFov) {
        if (d > kArmsLength) {
            Chase();
            chaseTime = kChaseMemorySeconds;
            log.info("in chase 2"_line);
            return;
        }
        attackAllowed = true;
    } else if (heardSound) {
        // A noise takes over from a remembered chase; chaseTime is left as it is, so the pursuit
        // can resume with what remains once the noise is dealt with.
        Investigation();
        log.info("in investigation"_line);
        return;
    } else if (chaseTime > 0.0f) {
        // With 0.02 second frames, 5 seconds last about 250 steps. Chase heads for where the
        // player is now, not for where it was last seen.
        chaseTime -= world().time().deltaTime;
        Chase();
        log.info("in chase 1"_line);
        return;
    }
    if (d < kArmsLength && attackAllowed) {
        Shoot();
        log.info("in Attack"_line);
    }
}

bool NewEnemyAi::inFov(engine::Transform& Enemy, engine::Transform& target, float maxAngle,
                       float maxRadius) {
    auto& physics = world().service<engine::PhysicsWorld>();
    const std::span<engine::Collider*> found = sightBuffer();
    const engine::Vec3 eye = Enemy.position();
    const engine::Vec3 at = target.position();
    const int count = physics.overlapSphere(eye, maxRadius, found);
    bool seen = false;
    for (int i = 0; i < count && !seen; ++i) {
        // One transform per object: comparing the objects spares a call per collider found.
        if (&found[static_cast<std::size_t>(i)]->gameObject() != &target.gameObject()) {
            continue;
        }
        const engine::Vec3 toTarget = at - eye;
        const float length = glm::length(toTarget);
        const engine::Vec3 v = length > 0.0f ? toTarget / length : engine::Vec3{0.0f};
        // Height is taken out of the direction so that a player higher up or lower down is judged
        // by bearing. Straight above or below, flat is zero, the angle counts as 0 and the ray
        // decides.
        const engine::Vec3 flat{v.x, 0.0f, v.z};
        // maxAngle is measured to either side of forward: 45 gives a sector 90 degrees wide.
        if (angleDegrees(Enemy.forward(), flat) > maxAngle) {
            continue;
        }
        const auto hit = physics.raycast(eye, toTarget, maxRadius);
        if (!hit) {
            continue;
        }
        if (world().log().keeps(engine::LogLevel::Info)) {
            world().log().info(hit->transform->gameObject().name());
        }
        // The ray has to meet the player's own transform first; a wall in between gives another
        // one and the sighting is refused.
        if (hit->transform != &target) {
            continue;
        }
        // The factor is the frame time alone, so a 0.02 second frame closes 2 percent of the
        // remaining turn.
        enemy_moves::turnTowards(transform(), at, world().time().deltaTime, true);
        seen = true;
    }
    if (debugDraw_ && debugDraw_->listening()) {
        drawSight(Enemy, target, maxAngle, maxRadius, seen);
    }
    return seen;
}

void NewEnemyAi::drawSight(engine::Transform& eye, engine::Transform& target, float maxAngle,
                           float maxRadius, bool seen) {
    const engine::Vec3 from = eye.position();
    const engine::Vec3 forward = eye.forward();
    debugDraw_->sphere(from, maxRadius, kSightColor);
    debugDraw_->coneEdges(from, forward, maxAngle, maxRadius, kSightColor);
    debugDraw_->line(from, target.position(), seen ? kSeenColor : kUnseenColor);
    debugDraw_->line(from, from + forward * maxRadius, kViewColor);
}

void NewEnemyAi::Patrol() {
    engine::NavMeshAgent* agent = navmesh.get();
    if (!agent) {
        return;
    }
    // After a chase the agent still holds its last destination, so the soldier walks there first
    // and pauses before the round goes on.
    if (!agent->remainingDistanceBelow(kPatrolArrivedDistance)) {
        agent->speed = kWalkSpeed;
        show(false, true, false, false);
        return;
    }
    show(true, false, false, false);
    agent->speed = 0.0f;
    Timeleft -= world().time().deltaTime;
    if (Timeleft <= 0.0f) {
        Timeleft = kPauseSeconds;
        agent->speed = kWalkSpeed;
        GoToNextWalkingPoint();
    }
}

void NewEnemyAi::Investigation() {
    const engine::Vec3 here = transform().position();
    // A sound object that is gone yields the soldier's own position: the distance is 0 and the
    // investigation ends at once.
    const engine::Vec3 place = enemy_moves::positionOf(heardSoundPosition, {}, here);
    const float distance = glm::distance(here, place);
    if (distance >= kInvestigatedDistance) {
        if (engine::NavMeshAgent* agent = navmesh.get()) {
            agent->setDestination(place);
            agent->speed = kWalkSpeed;
        }
        show(false, true, false, false);
        return;
    }
    if (world().log().keeps(engine::LogLevel::Info)) {
        world().log().info(fmt::format("{}", distance));
    }
    heardSound = false;
}

void NewEnemyAi::Chase() {
    // Left set, an older noise would pull the soldier into Investigation as soon as sight of the
    // player is lost.
    heardSound = false;
    if (engine::NavMeshAgent* agent = navmesh.get()) {
        agent->setDestination(playerPosition());
        agent->speed = kRunSpeed;
    }
    show(false, false, true, false);
}

void NewEnemyAi::Shoot() {
    if (engine::NavMeshAgent* agent = navmesh.get()) {
        agent->speed = 0.0f;
        // Disabling the agent stops further decisions, so this method runs once per strike and the
        // turn below is applied once, not frame after frame.
        agent->setEnabled(false);
    }
    enemy_moves::turnTowards(transform(), playerPosition(),
                             static_cast<float>(rotationSpeed) * world().time().deltaTime);
    show(false, false, false, true);
    // When the agent comes back on and the player is out of sight, the soldier resumes the chase
    // instead of patrolling.
    chaseTime = kChaseMemorySeconds;
}

void NewEnemyAi::GoToNextWalkingPoint() {
    enemy_moves::goToNextWalkingPoint(WalkPoints, WalkDestinationPoints, navmesh.get());
}

// With Health 30, a hit of 50 leaves -20 and calls Die. A hit on a soldier already at 0 or below
// goes straight to Die, so OnDeath can fire repeatedly and its listeners must bear that.
void NewEnemyAi::Damage(int damage) {
    if (Health > 0) {
        Health -= damage;
        if (Health > 0) {
            return;
        }
    }
    Die();
}

void NewEnemyAi::Die() {
    OnDeath.fire();
    if (navmesh) {
        navmesh->setEnabled(false);
    }
    if (anim) {
        anim->setEnabled(false);
    }
}

// Reverses part of Die: health returns to 100 and enabling the agent restarts the decisions in
// onUpdate. The animator that Die switched off is not switched on here.
void NewEnemyAi::getup() {
    if (auto* helper = getComponent<RagdollHelper>()) {
        helper->CallGetUp(0.0f);
    }
    Health = kGetUpHealth;
    if (navmesh) {
        navmesh->setEnabled(true);
    }
    OnGetup.fire();
}

void NewEnemyAi::NAVMeshEnable() {
    if (navmesh) {
        navmesh->setEnabled(true);
    }
}

void NewEnemyAi::lastPos() {}

void NewEnemyAi::GotUpp() {}

// The distance is measured again at this moment, so a player who has moved out of attackReach
// since the strike began goes unhurt.
void NewEnemyAi::EndAttack() {
    engine::GameObject* target = Player.get();
    if (!target ||
        !(glm::distance(target->transform().position(), transform().position()) < attackReach)) {
        return;
    }
    if (auto* controller = target->getComponent<shooter::PlayerController>()) {
        controller->takeDamage(attackDamage, false);
    }
}

void NewEnemyAi::show(bool idle, bool walk, bool run, bool attack) {
    engine::Animator* animator = anim.get();
    if (!animator) {
        return;
    }
    animator->setBool(isIdle_, idle);
    animator->setBool(isWalk_, walk);
    animator->setBool(isRun_, run);
    animator->setBool(isAttack_, attack);
    // Each call clears the hit and shout flags too, whatever set them.
    animator->setBool(isGetHit_, false);
    animator->setBool(isShout_, false);
}

engine::Vec3 NewEnemyAi::playerPosition() const {
    return enemy_moves::positionOf(Player, {}, transform().position());
}
