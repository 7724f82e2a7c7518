#pragma once

#include "game/enemies/ShootingEnemy.h"

/// The twin of ShootingAI with fixed short ranges: it patrols from the start, runs at the
/// player between 2 and 5 units at a walk of 0.1 (turning towards the player itself), and
/// stands and shoots within 2; once it has heard a shot it runs from as far as 100 units. A hit
/// does not stop it; the muzzle is not aimed by the brain, only turned with the body. While the
/// player is dead it cross-fades into its patrol states.
class ZombieAI1 : public ShootingEnemy {
  public:
    ZombieAI1();
};
