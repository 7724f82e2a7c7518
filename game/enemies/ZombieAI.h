#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/core/Value.h"
#include "game/enemies/EnemyMoves.h"
#include "plugins/shooter/Damage.h"

namespace engine {
class AudioSource;
class NavMeshAgent;
}  // namespace engine
namespace shooter {
class PlayerController;
class Ragdoll;
}  // namespace shooter
class GameController;
class PlayerFacts;
class ZombieHitRelay;

/// The mode of a zombie: a normal brain, or a dummy that stands until it is killed.
enum class AiState : std::uint8_t { AI = 0, Dummy = 1 };

namespace engine {
template <>
struct EnumNames<AiState> {
    static constexpr std::pair<const char*, AiState> values[] = {{"AI", AiState::AI},
                                                                 {"Dummy", AiState::Dummy}};
};
}  // namespace engine

/// The brain of a melee zombie, next to its navigation agent, animator, sound source, ragdoll and
/// RagdollHelper. Each frame, without a state variable of its own, it pauses and walks between
/// `WalkPoints`, chases the player within `DetectionDistance` (within 100 units for 5 seconds
/// after each hit), attacks within `AttackDistance`, and idles while the player is dead. Hits come
/// through `Damage` (from the hit relays on its body parts and from rocket blasts); its blows reach
/// the player only through `EndAttack`, which the attack clip's timed event calls when a blow
/// lands. A normal zombie's death counts a kill, adds 5 seconds to the level countdown, leaves a
/// copy of `zombieToActivate` as its corpse and hides `ZombieToDeactivate`; 100 seconds later it
/// revives at one of `RevivePosition`, or, now and then, after 5 seconds on the spot through the
/// RagdollHelper (it then stays idle until the get-up clip's end calls `GotUpp`). A dummy falls as
/// a ragdoll, counts a kill and stays dead.
///
/// The revive position is drawn so that it differs from the one the last revive at a position
/// used (`TempCounter`, shared by every zombie). With exactly one revive position that position
/// is used even if it was the last one used. With none, the zombie revives on the spot: the draw
/// gives 0, so an armed zombie gets up after 5 seconds as usual, and the revive after 100 seconds
/// leaves it where it died and `TempCounter` unchanged. Entries of `RevivePosition` that are
/// unset are drawn again like the last one used (index 0 still leads to the armed on-the-spot
/// revive, which needs no position); only when no set entry but the last one used is left does
/// the draw keep an unset one, and the zombie then revives where it died with `TempCounter`
/// unchanged, as it does when its drawn position is destroyed before the revive.
///
/// Every revive starts with no path (a switched-off agent forgets it): the zombie stands where it
/// revived, idle, until the brain gives it a destination.
///
/// A dummy, and a zombie that has not got up (`gotUp` false), have nothing to do in the per-frame
/// step and leave it; they come back when they get up (GotUpp, getupPositonChange). `aiState`
/// and `gotUp` are the scene's and those operations' to set: a plain write to either while the
/// zombie is out of the step is seen once it comes back.
///
/// The player's position is that of `playerTransform`, else of `player`; its health is that of
/// the PlayerController on `player`, a player without one counting as alive. A crowd resolves
/// those handles once between them (PlayerFacts) and reads the values each time. A zombie without a
/// navigation agent does nothing.
class ZombieAI : public engine::Component {
  public:
    // Only a step that gets past the player's death reads the zombie's object and transform:
    // prefetchStepHandles asks for them then.
    static constexpr bool kStepPrefetchesOwner = false;
    // The batch asks for the first two lines; prefetchStepHandles for the third while the
    // player lives (measured on a crowd, the pause timers and chases it serves cost more
    // without it). There is no prefetchStepData: asking for the agents' and animators' memory
    // ahead cost more than it saved (they lie in creation order, a pattern the processor
    // follows), unlike the handles' slots.
    static constexpr std::size_t kStepPrefetchBytes = 128;
    // The object is a whole number of cache lines long, so that the pool puts each zombie on a
    // line start. Its first two lines hold all that a walking zombie's step reads, to the byte,
    // and so all that a step after the player's death reads; the third adds the pause timer of
    // a zombie at its walking point and what a chase or an attack reads. Scenes know the fields
    // by name, not by place.
    AiState aiState = AiState::AI;
    bool gotUp = true;
    bool RunOnShot = false;
    bool startwalk = true;
    bool once = false;

  private:
    /// The animator parameters the brain sets, by AnimParam.
    enum AnimParam : std::uint8_t { kIdle, kWalk, kRun, kAttack, kGetHit, kEating, kAnimParams };
    /// An id's index in four bits, or kWideParam when it does not fit them (or names nothing):
    /// the id is then read from animParams_. Half a byte each is what lets the distances share
    /// the first two lines.
    static constexpr std::uint8_t kWideParam = 0xF;
    std::uint8_t animParamNibbles_[(kAnimParams + 1) / 2] = {0xFF, 0xFF, 0xFF};

  public:
    engine::Ref<engine::NavMeshAgent> navmesh;
    engine::Ref<engine::Animator> anim;
    engine::ObjectRef player;
    engine::ObjectRef playerTransform;

  private:
    PlayerFacts* facts_ = nullptr;

  public:
    float DetectionDistance = 10.0f;
    float AttackDistance = 0.7f;
    /// Seconds of pause left at the current walking point.
    float Timeleft = 5.0f;
    /// Seconds before a chase (re)starts.
    float AttackTime = 0.0f;
    /// Agent speed while chasing, units per second.
    float NavSpeed = 0.0f;
    int rotationSpeed = 3;
    bool IfChase = false;
    engine::Ref<engine::AudioSource> aud;
    engine::Ref<engine::AudioSource> Chase;
    engine::ObjectRef zombieToActivate;
    engine::ObjectRef ZombieToDeactivate;
    /// Revive position index used by the last zombie that revived at a revive position.
    static inline float TempCounter = 0.0f;
    /// The hip bone's object.
    engine::ObjectRef HipPostion;
    engine::Ref<GameController> gameController;
    int CurrentHealth = 0;
    std::vector<engine::ObjectRef> WalkPoints;
    int WalkDestinationPoints = 0;
    shooter::Damage vDamage;
    engine::AudioClip wolfHowlSound;
    std::vector<engine::AudioClip> wolfGrowlSound;
    int deathCounter = 0;
    engine::Vec3 savePos{0.0f};
    engine::Ref<shooter::Ragdoll> ragdoll;
    std::vector<engine::ObjectRef> RevivePosition;
    engine::SceneEvent OnDeath;
    engine::SceneEvent OnGetup;
    std::vector<engine::Ref<ZombieHitRelay>> CollisionMessages;
    bool reviveOnPosOnce = true;

  private:
    engine::ParamId animParams_[kAnimParams];
    // Makes the object a whole number of cache lines (see the first fields).
    std::byte linePad_[48] = {};

  public:
    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;
    void prefetchStepHandles() const override;

    void findPlayerWithDelay();
    void GoToNextWalkingPoint();
    void Damage(int damage);
    void Die();
    void getup();
    void getupPositonChange();
    void ReviveOnceTrueAgain();
    void ChangeHipPos();
    void DeathInvokeDelay();
    void runOnShotFalse();
    void GotUpp();
    void tempALive();
    void EndAttack();
    void navmeshTrue();
    void Deactivate();
    void playHowlSound();
    void playGrowlSound();

  private:
    void patrolStep(engine::NavMeshAgent& agent, engine::Animator* animator, float deltaSeconds);
    void chaseStep(engine::NavMeshAgent& agent, engine::Animator* animator, engine::Vec3 target,
                   float deltaSeconds);
    void attackStep(engine::NavMeshAgent& agent, engine::Animator* animator, engine::Vec3 target,
                    float deltaSeconds);
    void playChaseSounds();
    void turnTowards(engine::Vec3 target, float deltaSeconds);
    /// "isIdle", "isWalk", "isRun", "isAttack" as given, and "isGetHit" false.
    void setAnimation(engine::Animator* animator, bool idle, bool walk, bool run, bool attack);
    engine::ParamId animParam(AnimParam which) const {
        const std::uint8_t index = (animParamNibbles_[which / 2] >> (which % 2 * 4)) & kWideParam;
        return index != kWideParam ? engine::ParamId{index} : animParams_[which];
    }
    void setHipsToSaved();
    /// The revive position index for a death (see the class comment).
    int drawRevivePosition();
    void ragdollGetUp();
    /// The crowd's shared view of `player` and `playerTransform`.
    PlayerFacts& facts();
};
// Grow or shrink linePad_ when the fields change.
static_assert(sizeof(ZombieAI) % 64 == 0, "a zombie brain must be a whole number of cache lines");
