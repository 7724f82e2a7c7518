#pragma once

#include <span>

#include "plugins/shooter/Explosive.h"

/// The game's rocket explosion: before the framework's own blast attack, every collider in the
/// sphere that is tagged "Zombie" and carries a linked ZombieHitRelay calls `Damage(100)` on the
/// relay's zombie, once per collider (so a zombie with several body parts in the sphere takes 100
/// several times; the calls after its death are ignored). Scene fields and operation: those of
/// shooter::Explosive.
class RocketBlast : public shooter::Explosive {
  protected:
    void onBlast(std::span<engine::Collider* const> hits) override;
};
