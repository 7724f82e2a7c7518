#pragma once

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Value.h"
#include "plugins/shooter/Damage.h"

namespace engine {
class DebugDraw;
class NavMeshAgent;
}  // namespace engine

/// The brain of a soldier that notices the player by sight, next to its navigation agent and
/// animator. Each frame it tests whether the player is inside its view cone (`VisionCenterPoint`
/// forward, `MaxAngle` to either side, `MaxRadius` deep) and in plain sight; while it sees the
/// player it runs at them and strikes at arm's length, and for 5 seconds after losing sight it
/// keeps running at where the player really is. Otherwise it walks to `heardSoundPosition` while
/// the scene has set `heardSound`, or patrols its walking points. Striking switches its agent
/// off: the attack clip's `NAVMeshEnable` lets the brain go on. Death switches it off too; the
/// scene's `getup` brings it back through the RagdollHelper.
///
/// The player is the object tagged "Player" from 0.2 s after the first activation; before that,
/// and when no object carries the tag, the one the scene set in `Player` (none: the brain does
/// nothing). The player is seen only through a collider on the very object held in `Player`,
/// and only when the first solid thing on the line from the eye is that collider: trigger
/// volumes do not block sight. A player straight above or below the eye counts as straight
/// ahead; a soldier without a `VisionCenterPoint` sees nothing. The sight sphere's colliders go
/// into one buffer of 10,000 entries shared by every soldier of the thread (made once, on the
/// first sight test); colliders beyond that many are not considered.
///
/// With a debug-draw listener the sight test draws the sight sphere, the two edges of the view
/// cone, the view direction and the line to the player (red while seen, green otherwise).
///
/// `EndAttack` lands the strike: the player, when within `attackReach` units, takes
/// `attackDamage` through the character framework. `lastPos` and `GotUpp` are kept for the
/// scenes that call them and change nothing.
class NewEnemyAi : public engine::Component {
  public:
    int Health = 0;
    engine::ObjectRef Player;
    engine::Ref<engine::NavMeshAgent> navmesh;
    engine::Ref<engine::Animator> anim;
    int WalkDestinationPoints = 0;
    /// Seconds of pause left at the current walking point.
    float Timeleft = 5.0f;
    int rotationSpeed = 5;
    bool isInFov = false;
    engine::ObjectRef heardSoundPosition;
    /// Seconds of chase left after losing sight.
    float chaseTime = 0.0f;
    bool heardSound = false;
    /// The eye: centre of the sight sphere and origin of the sight ray; it looks along its +Z.
    engine::ObjectRef VisionCenterPoint;
    /// Half-angle of the view cone in degrees.
    float MaxAngle = 0.0f;
    /// Sight range in units.
    float MaxRadius = 0.0f;
    std::vector<engine::ObjectRef> WalkPoints;
    engine::SceneEvent OnDeath;
    engine::SceneEvent OnGetup;
    /// What a strike that lands does to the player.
    shooter::Damage attackDamage{10, "blow", {}};
    /// How far from the soldier a strike still lands, in units.
    float attackReach = 1.5f;

    /// Colliders a sight test considers at most.
    static constexpr int kSightBufferSize = 10000;

    void onStart() override;
    void onUpdate() override;
    void prefetchStepData() const override;

    void findPlayerWithDelay();
    /// The sight test from `Enemy` (the eye) towards `target`; turns this soldier a little
    /// towards a player it sees.
    bool inFov(engine::Transform& Enemy, engine::Transform& target, float maxAngle,
               float maxRadius);
    void Patrol();
    void Investigation();
    void Chase();
    void Shoot();
    void GoToNextWalkingPoint();
    void Damage(int damage);
    void Die();
    void getup();
    void NAVMeshEnable();
    void lastPos();
    void GotUpp();
    void EndAttack();

  private:
    /// "isIdle", "isWalk", "isRun", "isAttack" as given; "isGetHit" and "isShout" false.
    void show(bool idle, bool walk, bool run, bool attack);
    void drawSight(engine::Transform& eye, engine::Transform& target, float maxAngle,
                   float maxRadius, bool seen);
    engine::Vec3 playerPosition() const;

    engine::ParamId isIdle_, isWalk_, isRun_, isAttack_, isGetHit_, isShout_;
    engine::DebugDraw* debugDraw_ = nullptr;
};
