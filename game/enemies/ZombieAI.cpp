/*
 * Runs a zombie's brain frame by frame: patrol, chase or attack, chosen by the distance to the
 * player, and a revive cycle after death. `onCreate` gathers the components and the player facts
 * that `onUpdate` reads. `Damage` raises an alert that replaces the normal ranges for a while and,
 * once health is used up, calls `Die`, which switches agent and animator off and schedules one of
 * two ways back. While `gotUp` is false the zombie has withdrawn from the update step, so a
 * revival must both set the flag and ask for the step again. Dummies share the damage path but
 * skip the brain.
 */
#include "game/enemies/ZombieAI.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Instantiate.h"
#include "game/enemies/EnemyMoves.h"
#include "game/enemies/PlayerFacts.h"
#include "game/enemies/RagdollHelper.h"
#include "game/enemies/ZombieHitRelay.h"
#include "game/level/GameController.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/shooter/Ragdoll.h"

using namespace engine::log_literals;

namespace {

const engine::Registration<ZombieAI> registration("ZombieAI", [](auto& t) {
    t.field("zombieToActivate", &ZombieAI::zombieToActivate);
    t.field("ZombieToDeactivate", &ZombieAI::ZombieToDeactivate);
    t.field("aiState", &ZombieAI::aiState);
    t.field("HipPostion", &ZombieAI::HipPostion);
    t.field("gameController", &ZombieAI::gameController);
    t.field("Chase", &ZombieAI::Chase);
    t.field("IfChase", &ZombieAI::IfChase);
    t.field("NavSpeed", &ZombieAI::NavSpeed);
    t.field("AttackTime", &ZombieAI::AttackTime);
    t.field("CurrentHealth", &ZombieAI::CurrentHealth);
    t.field("player", &ZombieAI::player);
    t.field("navmesh", &ZombieAI::navmesh);
    t.field("DetectionDistance", &ZombieAI::DetectionDistance);
    t.field("AttackDistance", &ZombieAI::AttackDistance);
    t.field("WalkPoints", &ZombieAI::WalkPoints);
    t.field("playerTransform", &ZombieAI::playerTransform);
    t.field("WalkDestinationPoints", &ZombieAI::WalkDestinationPoints);
    t.field("startwalk", &ZombieAI::startwalk);
    t.field("Timeleft", &ZombieAI::Timeleft);
    t.field("rotationSpeed", &ZombieAI::rotationSpeed);
    t.field("RunOnShot", &ZombieAI::RunOnShot);
    t.field("anim", &ZombieAI::anim);
    t.field("vDamage", &ZombieAI::vDamage);
    t.field("wolfHowlSound", &ZombieAI::wolfHowlSound);
    t.field("wolfGrowlSound", &ZombieAI::wolfGrowlSound);
    t.field("aud", &ZombieAI::aud);
    t.field("gotUp", &ZombieAI::gotUp);
    t.field("deathCounter", &ZombieAI::deathCounter);
    t.field("once", &ZombieAI::once);
    t.field("savePos", &ZombieAI::savePos);
    t.field("ragdoll", &ZombieAI::ragdoll);
    t.field("RevivePosition", &ZombieAI::RevivePosition);
    t.field("OnDeath", &ZombieAI::OnDeath);
    t.field("OnGetup", &ZombieAI::OnGetup);
    t.field("CollisionMessages", &ZombieAI::CollisionMessages);
    t.field("reviveOnPosOnce", &ZombieAI::reviveOnPosOnce);

    t.op("findPlayerWithDelay", &ZombieAI::findPlayerWithDelay);
    t.op("GoToNextWalkingPoint", &ZombieAI::GoToNextWalkingPoint);
    t.op("Damage", &ZombieAI::Damage);
    t.op("Die", &ZombieAI::Die);
    t.op("getup", &ZombieAI::getup);
    t.op("getupPositonChange", &ZombieAI::getupPositonChange);
    t.op("ReviveOnceTrueAgain", &ZombieAI::ReviveOnceTrueAgain);
    t.op("ChangeHipPos", &ZombieAI::ChangeHipPos);
    t.op("DeathInvokeDelay", &ZombieAI::DeathInvokeDelay);
    t.op("runOnShotFalse", &ZombieAI::runOnShotFalse);
    t.op("GotUpp", &ZombieAI::GotUpp);
    t.op("tempALive", &ZombieAI::tempALive);
    t.op("EndAttack", &ZombieAI::EndAttack);
    t.op("navmeshTrue", &ZombieAI::navmeshTrue);
    t.op("Deactivate", &ZombieAI::Deactivate);
    t.op("playHowlSound", &ZombieAI::playHowlSound);
    t.op("playGrowlSound", &ZombieAI::playGrowlSound);
});

constexpr double kFindPlayerDelaySeconds = 0.2;
constexpr float kWalkSpeed = 0.4f;
constexpr float kPauseSeconds = 5.0f;
constexpr float kArrivedDistance = 1.0f;
// While alerted the zombie chases between these two bounds, whatever `DetectionDistance` says. The
// near bound also wins over `AttackDistance`: with an attack distance of 2, a player at 1.9 is
// chased during an alert but attacked without one.
constexpr float kAlertNearest = 1.7f;
constexpr float kAlertFarthest = 100.0f;
constexpr float kAttackRecoverySeconds = 0.5f;
constexpr float kBlowReach = 0.5f;
constexpr double kAlertSeconds = 5.0;
constexpr double kGetUpOnTheSpotSeconds = 5.0;
constexpr double kReviveAtPositionSeconds = 100.0;
constexpr double kRearmOnTheSpotSeconds = 100.0;
constexpr double kHipResetSeconds = 1.0;
constexpr double kDummyDeathEventSeconds = 3.0;
constexpr int kReviveHealth = 100;
constexpr float kSecondsPerKill = 5.0f;

}  // namespace

void ZombieAI::onCreate() {
    engine::GameObject& self = gameObject();
    ragdoll = self.getComponent<shooter::Ragdoll>();
    navmesh = self.getComponent<engine::NavMeshAgent>();
    aud = self.getComponent<engine::AudioSource>();
    anim = self.getComponent<engine::Animator>();
    gameController = world().findFirst<GameController>();
    facts_ = &world().service<PlayerFacts>();
    // Until this runs, `player` and `playerTransform` hold what the scene gave them; afterwards
    // both name the tagged object, or nothing if there is none.
    invoke("findPlayerWithDelay", kFindPlayerDelaySeconds);
    if (engine::GameObject* hips = HipPostion.get()) {
        // Taken at creation, before a death can move the hips; `setHipsToSaved` puts them back
        // here after a revival.
        savePos = hips->transform().localPosition();
    }
    // The list is rebuilt from the relays found, so entries set in the scene are dropped. Each
    // relay also gets a pointer back to this zombie.
    CollisionMessages.clear();
    const std::vector<ZombieHitRelay*> relays = self.getComponentsInChildren<ZombieHitRelay>(true);
    CollisionMessages.reserve(relays.size());
    for (ZombieHitRelay* relay : relays) {
        relay->zombieDamage = this;
        CollisionMessages.emplace_back(relay);
    }
    if (engine::Animator* animator = anim.get()) {
        constexpr const char* kNames[kAnimParams] = {"isIdle",   "isWalk",   "isRun",
                                                     "isAttack", "isGetHit", "isEating"};
        for (int i = 0; i < kAnimParams; ++i) {
            const engine::ParamId id = animator->paramId(kNames[i]);
            animParams_[i] = id;
            // Two parameters share one byte: i = 3 lands in byte 1, shifted by 4, and i = 2 in the
            // same byte unshifted. An index of `kWideParam` or more is stored as `kWideParam`
            // itself, and its full id remains in `animParams_`.
            const std::uint8_t index =
                id.index < kWideParam ? static_cast<std::uint8_t>(id.index) : kWideParam;
            std::uint8_t& pair = animParamNibbles_[i / 2];
            const int shift = i % 2 * 4;
            pair = static_cast<std::uint8_t>((pair & ~(kWideParam << shift)) | (index << shift));
        }
    }
}

void ZombieAI::onEnable() {
    if (navmesh) {
        navmesh->setEnabled(true);
    }
}

void ZombieAI::findPlayerWithDelay() {
    engine::GameObject* found = world().findWithTag("Player");
    player = found;
    playerTransform = found;
}

// Marked so that the optimiser keeps the calls of a function that only asks for memory.
ENGINE_PREFETCH_ONLY void ZombieAI::prefetchStepHandles() const {
    navmesh.prefetchSlot();
    anim.prefetchSlot();
    // After a step that saw the player dead, `onUpdate` returns before it reads this zombie's
    // transform, so the object's memory is not asked for. Facts not yet fetched count as a living
    // player.
    if (!facts_ || !facts_->seenDead()) {
        engine::prefetch(reinterpret_cast<const char*>(this) + kStepPrefetchBytes);
        prefetchOwner();
    }
}

void ZombieAI::onUpdate() {
    if (aiState == AiState::Dummy || !gotUp) {
        // Nothing to do until it gets up again (GotUpp, getupPositonChange).
        setStepWanted(engine::BatchedStep::Update, false);
        return;
    }
    engine::NavMeshAgent* agent = navmesh.get();
    // `Die` switches the agent off, so this test also holds the brain still until a revival or
    // `navmeshTrue` switches it on.
    if (!agent || !agent->enabled()) {
        return;
    }
    const PlayerFacts::Player& seen = facts_->of(player, playerTransform);
    if (!seen.object) {
        return;
    }
    engine::Animator* animator = anim.get();
    // A player without a controller counts as alive. The negated comparison makes a health that is
    // not a number count as dead.
    const bool playerDead = seen.controller && !(seen.controller->currentHealth > 0.0f);
    // Kept in the shared service, where `prefetchStepHandles` reads it; it must be noted before
    // the early return below, or a death would not show there.
    facts_->noteSeenDead(playerDead);
    if (playerDead) {
        if (animator) {
            animator->setBools({animParam(kIdle), animParam(kWalk), animParam(kRun),
                                animParam(kAttack), animParam(kGetHit), animParam(kEating)},
                               {true, false, false, false, false, false});
        }
        // The service's world is this zombie's; reaching it there spares the object's memory.
        facts_->world().log().info("AFTER DEATH"_line);
        return;
    }

    const float deltaSeconds = facts_->world().time().deltaTime;
    const engine::Vec3 here = gameObject().transform().position();
    const engine::Vec3 target = seen.position(here);
    const float d = glm::distance(target, here);

    // The alert bypasses the patrol entirely and leaves `startwalk` alone. At 1.7 or nearer the
    // zombie attacks only if the player is also inside `AttackDistance`; otherwise this frame
    // changes nothing.
    if (RunOnShot) {
        if (d > kAlertNearest && d < kAlertFarthest) {
            chaseStep(*agent, animator, target, deltaSeconds);
        } else if (d < AttackDistance) {
            attackStep(*agent, animator, target, deltaSeconds);
        }
        return;
    }

    if (startwalk) {
        patrolStep(*agent, animator, deltaSeconds);
    }
    // Lowered every frame and raised again only when the player is in neither range, so patrolling
    // resumes one frame after the player is lost. With an attack distance of 2 and a detection
    // distance of 10, a player at 5 is chased and one at 1 attacked, while 12, and also exactly 2
    // or 10, lead to patrol.
    startwalk = false;
    if (AttackDistance < d && d < DetectionDistance) {
        chaseStep(*agent, animator, target, deltaSeconds);
    } else if (d < AttackDistance) {
        attackStep(*agent, animator, target, deltaSeconds);
    } else {
        startwalk = true;
    }
}

void ZombieAI::patrolStep(engine::NavMeshAgent& agent, engine::Animator* animator,
                          float deltaSeconds) {
    // Within 1 unit of the walking point the zombie stands idle and `Timeleft` runs down from 5 s;
    // at zero it is refilled and the next point chosen. A chase does not reset the rest of the
    // pause, so a later pause continues from it.
    if (agent.remainingDistanceBelow(kArrivedDistance)) {
        setAnimation(animator, true, false, false, false);
        agent.speed = 0.0f;
        once = false;
        Timeleft -= deltaSeconds;
        if (Timeleft <= 0.0f) {
            agent.speed = kWalkSpeed;
            once = true;
            Timeleft = kPauseSeconds;
            GoToNextWalkingPoint();
        }
        return;
    }
    // `once` records that a speed was given since the last stop. The pause and the attack set the
    // speed to 0 and clear it, so the next moving step knows to set one.
    if (!once) {
        agent.speed = kWalkSpeed;
        once = true;
    }
    setAnimation(animator, false, true, false, false);
}

void ZombieAI::chaseStep(engine::NavMeshAgent& agent, engine::Animator* animator,
                         engine::Vec3 target, float deltaSeconds) {
    playChaseSounds();
    // `attackStep` refills this to 0.5 s, so a zombie whose target steps away stays put, still in
    // its attack pose, until the time is used up. At 0.25 s a frame the first chase step leaves
    // 0.25 and waits; the second reaches 0 and moves. The sounds come before the wait and go on
    // through it.
    AttackTime -= deltaSeconds;
    if (AttackTime > 0.0f) {
        return;
    }
    agent.setDestination(target);
    if (!once) {
        agent.speed = NavSpeed;
        once = true;
    }
    turnTowards(target, deltaSeconds);
    setAnimation(animator, false, false, true, false);
}

void ZombieAI::attackStep(engine::NavMeshAgent& agent, engine::Animator* animator,
                          engine::Vec3 target, float deltaSeconds) {
    playChaseSounds();
    agent.speed = 0.0f;
    once = false;
    AttackTime = kAttackRecoverySeconds;
    turnTowards(target, deltaSeconds);
    setAnimation(animator, false, false, false, true);
}

// Called on every chase and attack frame, so the `isPlaying` tests are what keep a running sound
// from starting over each time.
void ZombieAI::playChaseSounds() {
    if (IfChase) {
        if (engine::AudioSource* chase = Chase.get(); chase && !chase->isPlaying()) {
            chase->play();
        }
    }
    if (engine::AudioSource* own = aud.get(); own && !own->isPlaying()) {
        own->play();
    }
}

void ZombieAI::turnTowards(engine::Vec3 target, float deltaSeconds) {
    // The turn is scaled by frame time: a `rotationSpeed` of 3 at 0.02 s a frame passes 0.06.
    enemy_moves::turnTowards(gameObject().transform(), target,
                             static_cast<float>(rotationSpeed) * deltaSeconds);
}

void ZombieAI::setAnimation(engine::Animator* animator, bool idle, bool walk, bool run,
                            bool attack) {
    if (!animator) {
        return;
    }
    // `kEating` is left as it is; only the dead-player branch of `onUpdate` and `Die` clear it.
    animator->setBools({animParam(kIdle), animParam(kWalk), animParam(kRun), animParam(kAttack),
                        animParam(kGetHit)},
                       {idle, walk, run, attack, false});
}

void ZombieAI::GoToNextWalkingPoint() {
    enemy_moves::goToNextWalkingPoint(WalkPoints, WalkDestinationPoints, navmesh.get());
}

void ZombieAI::Damage(int damage) {
    // Makes a death count once: a body ignores further hits until a revival restores its health.
    // With 30 health, a hit of 50 leaves -20 and calls `Die` within this same call.
    if (CurrentHealth <= 0) {
        return;
    }
    CurrentHealth -= damage;
    RunOnShot = true;
    startwalk = false;
    invoke("runOnShotFalse", kAlertSeconds);
    if (CurrentHealth <= 0) {
        Die();
    }
}

void ZombieAI::Die() {
    // A dummy falls as a physics-driven ragdoll and counts as a kill, but leaves no corpse copy,
    // adds no level time and schedules no revival; its `OnDeath` follows 3 s later instead of at
    // once.
    if (aiState == AiState::Dummy) {
        invoke("DeathInvokeDelay", kDummyDeathEventSeconds);
        if (ragdoll) {
            ragdoll->setPhysicsDriven(true);
        }
        if (navmesh) {
            navmesh->setEnabled(false);
        }
        if (anim) {
            anim->setEnabled(false);
        }
        gotUp = false;
        GameController::zombieKill += 1;
        if (aud) {
            aud->stop();
        }
        return;
    }

    OnDeath.fire();
    if (navmesh) {
        navmesh->setEnabled(false);
    }
    engine::setActive(ZombieToDeactivate, false);
    if (engine::GameObject* corpse = zombieToActivate.get()) {
        // The corpse is a fresh copy placed where the zombie stands, so the template can serve
        // every death.
        engine::instantiate(*corpse, gameObject().transform().position(),
                            gameObject().transform().rotation());
    }
    if (anim) {
        anim->setEnabled(false);
    }
    gotUp = false;
    if (aud) {
        aud->stop();
    }

    GameController::zombieKill += 1;
    if (gameController) {
        gameController->LevelTimer += kSecondsPerKill;
    }

    // Drawn now but read again by `getupPositonChange` when the delay has passed, so the index
    // must stay unchanged in between.
    deathCounter = drawRevivePosition();

    // Index 0 means getting up where it fell after 5 s, allowed once until `ReviveOnceTrueAgain`
    // re-arms it 100 s later. A second such death within that time takes the 100 s way instead.
    if (deathCounter == 0 && reviveOnPosOnce) {
        invoke("getup", kGetUpOnTheSpotSeconds);
        reviveOnPosOnce = false;
        invoke("ReviveOnceTrueAgain", kRearmOnTheSpotSeconds);
    } else {
        invoke("getupPositonChange", kReviveAtPositionSeconds);
    }

    if (engine::Animator* animator = anim.get()) {
        animator->setBool(animParam(kIdle), true);
        animator->setBool(animParam(kWalk), false);
        animator->setBool(animParam(kRun), false);
        animator->setBool(animParam(kAttack), false);
        animator->setBool(animParam(kGetHit), false);
        animator->setBool(animParam(kEating), false);
    }
}

int ZombieAI::drawRevivePosition() {
    const int positions = static_cast<int>(RevivePosition.size());
    // With fewer than two entries there is no choice to make, and the redraw loop below could spin
    // forever on a single index equal to `TempCounter`.
    if (positions < 2) {
        return 0;
    }
    // An index is worth drawing when it is not the last one used and it either names a set
    // position or leads to the on-the-spot revive, which needs no position.
    const auto usable = [&](int i) {
        return static_cast<float>(i) != TempCounter &&
               (RevivePosition[static_cast<std::size_t>(i)].get() || (i == 0 && reviveOnPosOnce));
    };
    bool anyUsable = false;
    for (int i = 0; i < positions; ++i) {
        anyUsable = anyUsable || usable(i);
    }
    int drawn = 0;
    // The loop can end in both modes: either some index is usable, or, among two or more, at least
    // one differs from `TempCounter`. For a list of unset, A, B with 1 used last and the
    // on-the-spot revive armed, 0 and 2 are accepted.
    do {
        drawn = world().random().range(positions);
    } while (anyUsable ? !usable(drawn) : static_cast<float>(drawn) == TempCounter);
    return drawn;
}

void ZombieAI::getup() {
    ragdollGetUp();
    // The hips go back 1 s after the ragdoll helper is called, not at once. `gotUp` is not set
    // here; the brain rests until `GotUpp`.
    invoke("ChangeHipPos", kHipResetSeconds);
    engine::setActive(ZombieToDeactivate, true);
    CurrentHealth = kReviveHealth;
    if (navmesh) {
        navmesh->setEnabled(true);
    }
    OnGetup.fire();
}

void ZombieAI::getupPositonChange() {
    if (anim) {
        anim->setEnabled(true);
    }
    gotUp = true;
    setStepWanted(engine::BatchedStep::Update, true);
    engine::GameObject* revivePosition = nullptr;
    // The list may be empty, or the drawn entry unset; the zombie then revives where it is.
    if (deathCounter >= 0 && deathCounter < static_cast<int>(RevivePosition.size())) {
        revivePosition = RevivePosition[static_cast<std::size_t>(deathCounter)].get();
    }
    if (revivePosition) {
        // The move comes while the agent is still off from `Die`; the agent is switched on only
        // further down, at the new place.
        gameObject().transform().setPosition(revivePosition->transform().position());
    }
    engine::setActive(ZombieToDeactivate, true);
    CurrentHealth = kReviveHealth;
    if (navmesh) {
        navmesh->setEnabled(true);
    }
    setHipsToSaved();
    OnGetup.fire();
    if (revivePosition) {
        // Remembered only when a position was really used, so that `drawRevivePosition` does not
        // pick the same one twice running.
        TempCounter = static_cast<float>(deathCounter);
    }
}

void ZombieAI::ReviveOnceTrueAgain() {
    reviveOnPosOnce = true;
}

void ZombieAI::ChangeHipPos() {
    setHipsToSaved();
}

void ZombieAI::DeathInvokeDelay() {
    OnDeath.fire();
}

void ZombieAI::runOnShotFalse() {
    RunOnShot = false;
}

void ZombieAI::GotUpp() {
    gotUp = true;
    // `onUpdate` gave up its step when it saw `gotUp` false, so the flag alone would not wake the
    // brain.
    setStepWanted(engine::BatchedStep::Update, true);
}

// Revives as `getup` does, but leaves `ZombieToDeactivate` as it is and does not fire `OnGetup`.
void ZombieAI::tempALive() {
    ragdollGetUp();
    invoke("ChangeHipPos", kHipResetSeconds);
    CurrentHealth = kReviveHealth;
    if (navmesh) {
        navmesh->setEnabled(true);
    }
}

void ZombieAI::EndAttack() {
    const PlayerFacts::Player& seen = facts().of(player, playerTransform);
    if (!seen.object) {
        return;
    }
    const engine::Vec3 here = gameObject().transform().position();
    const float d = glm::distance(seen.position(here), here);
    // The blow reaches 0.5 beyond the distance at which an attack starts: with an `AttackDistance`
    // of 2, a player who has backed off to 2.4 is still hit, one at 2.5 is not.
    if (d < AttackDistance + kBlowReach && seen.controller) {
        seen.controller->takeDamage(vDamage, false);
    }
}

void ZombieAI::navmeshTrue() {
    if (navmesh) {
        navmesh->setEnabled(true);
    }
}

void ZombieAI::Deactivate() {
    gameObject().setActive(false);
}

void ZombieAI::playHowlSound() {
    if (engine::AudioSource* own = aud.get()) {
        own->volume = 1.0f;
        own->playOneShot(wolfHowlSound);
    }
}

void ZombieAI::playGrowlSound() {
    engine::AudioSource* own = aud.get();
    if (!own) {
        return;
    }
    own->volume = 1.0f;
    // Unlike the howl, a growl is dropped while the source is playing, and the size test keeps an
    // empty list from the draw.
    if (!own->isPlaying() && !wolfGrowlSound.empty()) {
        const int pick = world().random().range(static_cast<int>(wolfGrowlSound.size()));
        own->playOneShot(wolfGrowlSound[static_cast<std::size_t>(pick)]);
    }
}

void ZombieAI::setHipsToSaved() {
    if (engine::GameObject* hips = HipPostion.get()) {
        // The position is local, so it stays right after `getupPositonChange` has moved the whole
        // zombie.
        hips->transform().setLocalPosition(savePos);
    }
}

void ZombieAI::ragdollGetUp() {
    if (auto* helper = getComponent<RagdollHelper>()) {
        helper->CallGetUp(0.0f);
    }
}

PlayerFacts& ZombieAI::facts() {
    // An operation may come before the creation step (a scene event on an inactive zombie).
    if (!facts_) {
        facts_ = &world().service<PlayerFacts>();
    }
    return *facts_;
}
