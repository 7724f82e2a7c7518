#pragma once

#include "engine/core/Handle.h"
#include "plugins/shooter/HitReceiver.h"

class ZombieAI;

/// The hit receiver on one body-part collider of a zombie. Every attack writes "receive " to the
/// engine log; with `zombieDamage` set (the zombie sets it on all its relays at creation) the
/// attack becomes `Damage(damage value × headDamage)` on that zombie and nothing else, and without
/// it the attack goes to the framework's own handling.
class ZombieHitRelay : public shooter::HitReceiver {
  public:
    engine::Ref<ZombieAI> zombieDamage;
    /// Multiplier of this body part (a head takes more).
    int headDamage = 1;

    void receiveAttack(const shooter::Damage& attack) override;
};
