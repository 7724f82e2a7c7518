#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "plugins/shooter/Damage.h"

namespace shooter {

/// The character framework's player controller: the playable character's health and death. When
/// health first reaches 0 the character is dead and `onDead` fires (the level binds it to its
/// game-over entry point). Scene fields: "maxHealth", "currentHealth", "onDead".
class PlayerController : public engine::Component {
  public:
    float maxHealth = 100.0f;
    float currentHealth = 100.0f;
    /// The framework's death notification.
    engine::SceneEvent onDead;

    /// Takes `damage.damageValue` from the current health (never below 0). `hitReaction` plays
    /// the framework's flinch; zombie bites ask for none. Nothing happens once dead.
    void takeDamage(const Damage& damage, bool hitReaction = true);
    /// Sets the current health (clamped to [0, maxHealth]); reaching 0 this way also kills.
    void setHealth(float health);
    bool isDead() const { return dead_; }
    /// Hit reactions played so far (a flinch is all the headless framework shows of one).
    int hitReactions() const { return hitReactions_; }

  private:
    void die();
    bool dead_ = false;
    int hitReactions_ = 0;
};

}  // namespace shooter
