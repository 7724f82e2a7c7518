#pragma once

#include "engine/core/Component.h"
#include "plugins/shooter/Damage.h"

/// A bullet of the armed enemies, on the bullet template that `instBullet` copies at the
/// muzzle. It flies straight along its forward axis at `speed`, sweeping a ray over each frame's
/// flight so that it cannot pass through anything between frames. The first solid collider on
/// its way (trigger volumes are passed through) ends it: when that collider belongs to the
/// player (a PlayerController on the collider's object or an ancestor), the player takes
/// `damage` through the character framework, with its hit reaction; anything else (a wall,
/// another enemy) just stops it. A bullet that meets nothing is gone `lifetime` seconds after
/// it was made. A bullet never hurts an enemy. A bullet made inside something solid (a muzzle
/// pressed into the player, or poking through a wall) meets it at once.
class EnemyBullet : public engine::Component {
  public:
    /// Units per second of scaled time.
    float speed = 40.0f;
    /// Seconds of scaled time before a bullet that met nothing is removed.
    float lifetime = 2.0f;
    /// What the bullet does to the player.
    shooter::Damage damage{5, "bullet", {}};

    void onCreate() override;
    void onUpdate() override;

  private:
    static constexpr int kStartOverlaps = 8;
    bool launched_ = false;
    bool spent_ = false;
};
