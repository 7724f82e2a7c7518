#pragma once

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Value.h"
#include "game/enemies/EnemyMoves.h"

namespace engine {
class AudioSource;
class NavMeshAgent;
}  // namespace engine
namespace shooter {
class PlayerController;
}

/// Where the two armed brains (ShootingAI, ZombieAI1) differ; everything else they share.
struct ShootingEnemyRules {
    /// Whether the brain runs from the start or waits for the player to be noticed.
    bool threatAtStart = false;
    /// The chase / shoot boundary in units; 0: the enemy's own `shootingDistance`.
    float fixedShootDistance = 0.0f;
    /// Without the hearing alert the enemy chases only below this distance.
    float chaseLimit = 0.0f;
    /// Without the hearing alert the enemy chases and shoots only once `detected`.
    bool needsDetection = false;
    /// Agent speed while running at the player, units per second.
    float runSpeed = 0.0f;
    /// Whether the brain turns the enemy towards the player while it runs (else the agent
    /// steers).
    bool turnsWhileRunning = false;
    /// Beyond this distance a noticed player is lost ("far"); 0: never.
    float loseDistance = 0.0f;
    /// While the player is dead the patrol cross-fades over this fraction of a state's length;
    /// 0: plays the states at once.
    float playerDeadCrossFade = 0.0f;
    /// A hit switches the agent off and plays "reaction_hard" (the clip's `navmeshTrue` ends
    /// the stop).
    bool hitStops = false;
    /// At death the `colliders` go first, before the agent, the animator and `OnDeath`.
    bool collidersFirstAtDeath = false;
};

/// The brain shared by the armed humans: patrol between `WalkPoints`, hear the player's shots
/// through the weapon manager's class-wide flag `shoot` within `gunShotHearDistance`, run at
/// the player and stand to shoot at close range; a frame-by-frame state machine without a state
/// variable, as the zombie's. The shots themselves are copies of `bullet` that the shooting
/// clip's timed event makes through `instBullet`; hits arrive through `Damage`, which scenes
/// bind to the enemy's hit receivers.
///
/// Every distance test is strict except hearing (≤): at exactly a boundary the enemy neither
/// chases nor shoots. The hearing alert `RunOnShot` is cleared only by `runOnShotFalse`, which
/// only hits schedule, so an enemy that heard a shot and is never hit stays alerted. Every frame
/// in which the flag is up and the player within hearing schedules another `gunfiredfalse` 5 s
/// on (at most 5 s worth of frames are pending per enemy); the first to run lowers the flag for
/// everyone.
///
/// The player is the object tagged "Player" when the enemy first becomes active; without one
/// the enemy does nothing. The player's health is that of its PlayerController (a player
/// without one counts as alive). An empty walking-point list leaves the enemy pausing in place.
/// A body entering the trigger volume is the player when its collider's object, or the object
/// of the rigid body the collider belongs to, is tagged "Player".
class ShootingEnemy : public engine::Component {
  public:
    bool threat = false;
    int Health = 0;
    engine::ObjectRef player;
    float gunShotHearDistance = 15.0f;
    float shootingDistance = 10.0f;
    engine::Ref<engine::NavMeshAgent> navmesh;
    std::vector<engine::ObjectRef> WalkPoints;
    engine::ObjectRef playerTransform;
    int WalkDestinationPoints = 0;
    bool startwalk = true;
    /// Seconds of pause left at the current walking point.
    float Timeleft = 5.0f;
    int rotationSpeed = 3;
    bool RunOnShot = false;
    engine::Ref<engine::Animator> anim;
    engine::AudioClip wolfHowlSound;
    engine::AudioClip wolfGrowlSound;
    engine::Ref<engine::AudioSource> aud;
    std::vector<engine::ObjectRef> colliders;
    engine::SceneEvent OnDeath;
    bool detected = false;
    /// The muzzle: bullets start here, facing its forward axis.
    engine::ObjectRef bulletSpawnPoint;
    /// The bullet template.
    engine::ObjectRef bullet;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void prefetchStepData() const override;

    void GoToNextWalkingPoint();
    void Damage(int damage);
    void Die();
    void gunfiredfalse();
    void runOnShotFalse();
    void instBullet();
    void ragdelay();
    void navmeshTrue();
    void Deactivate();
    void playHowlSound();
    void playGrowlSound();

    /// Registers the fields and operations both armed brains share, in declaration order.
    template <class T>
    static void bindShared(engine::TypeBuilder<T>& t);

  protected:
    explicit ShootingEnemy(const ShootingEnemyRules& rules);

  private:
    enum class Pose { Idle, RelaxedWalk, RunAim, PistolShoot, ReactionHard, Count };

    void playerDeadPatrol(engine::NavMeshAgent* agent, float deltaSeconds);
    void patrolStep(engine::NavMeshAgent& agent, float deltaSeconds);
    void runAt(engine::NavMeshAgent& agent, engine::Vec3 target, float deltaSeconds);
    void standAndShoot(engine::NavMeshAgent& agent, engine::Vec3 target, float deltaSeconds);
    void turnTowards(engine::Vec3 target, float deltaSeconds);
    void show(Pose pose);
    /// The pause at a walking point; true when it ran out this frame (the next point is set).
    bool pause(engine::NavMeshAgent& agent, float deltaSeconds);
    float shootBoundary() const;
    engine::Vec3 playerPosition() const;
    shooter::PlayerController* playerController();

    const ShootingEnemyRules& rules_;
    engine::StateId poses_[static_cast<int>(Pose::Count)];
    enemy_moves::PlayerControllerLookup playerLookup_;
};

template <class T>
void ShootingEnemy::bindShared(engine::TypeBuilder<T>& t) {
    t.field("threat", &ShootingEnemy::threat);
    t.field("Health", &ShootingEnemy::Health);
    t.field("player", &ShootingEnemy::player);
    t.field("gunShotHearDistance", &ShootingEnemy::gunShotHearDistance);
    t.field("shootingDistance", &ShootingEnemy::shootingDistance);
    t.field("navmesh", &ShootingEnemy::navmesh);
    t.field("WalkPoints", &ShootingEnemy::WalkPoints);
    t.field("playerTransform", &ShootingEnemy::playerTransform);
    t.field("WalkDestinationPoints", &ShootingEnemy::WalkDestinationPoints);
    t.field("startwalk", &ShootingEnemy::startwalk);
    t.field("Timeleft", &ShootingEnemy::Timeleft);
    t.field("rotationSpeed", &ShootingEnemy::rotationSpeed);
    t.field("RunOnShot", &ShootingEnemy::RunOnShot);
    t.field("anim", &ShootingEnemy::anim);
    t.field("wolfHowlSound", &ShootingEnemy::wolfHowlSound);
    t.field("wolfGrowlSound", &ShootingEnemy::wolfGrowlSound);
    t.field("aud", &ShootingEnemy::aud);
    t.field("colliders", &ShootingEnemy::colliders);
    t.field("OnDeath", &ShootingEnemy::OnDeath);
    t.field("detected", &ShootingEnemy::detected);
    t.field("bulletSpawnPoint", &ShootingEnemy::bulletSpawnPoint);
    t.field("bullet", &ShootingEnemy::bullet);

    t.op("GoToNextWalkingPoint", &ShootingEnemy::GoToNextWalkingPoint);
    t.op("Damage", &ShootingEnemy::Damage);
    t.op("Die", &ShootingEnemy::Die);
    t.op("gunfiredfalse", &ShootingEnemy::gunfiredfalse);
    t.op("runOnShotFalse", &ShootingEnemy::runOnShotFalse);
    t.op("instBullet", &ShootingEnemy::instBullet);
    t.op("ragdelay", &ShootingEnemy::ragdelay);
    t.op("navmeshTrue", &ShootingEnemy::navmeshTrue);
    t.op("Deactivate", &ShootingEnemy::Deactivate);
    t.op("playHowlSound", &ShootingEnemy::playHowlSound);
    t.op("playGrowlSound", &ShootingEnemy::playGrowlSound);
}
