#pragma once

#include "game/enemies/ShootingEnemy.h"

/// An armed human that stays dormant (`threat` false) until the player walks into its trigger
/// volume holding a weapon, or it is hit; a walk-in without a weapon only marks the player
/// `detected`. Hearing comes after the dormancy test, so a dormant guard sleeps through shots.
/// Once it has noticed the player it chases beyond `shootingDistance` at speed 3 (the agent
/// steers), stands and shoots within it, and loses the player beyond 20 units ("far"). A hit
/// switches its agent off and plays "reaction_hard" until the clip's `navmeshTrue`. Every late
/// step it aims the muzzle at the first child of the player's transform (the muzzle is left as
/// it is while the player has no child).
class ShootingAI : public ShootingEnemy {
  public:
    ShootingAI();

    void onLateUpdate() override;
};
