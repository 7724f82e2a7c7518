#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Value.h"

namespace shooter {
class AmmoManager;
}

/// An ammunition pickup. AmmoPickButton (bound in the scene to a button or another scene event)
/// adds `ammoAmount` rounds, unclamped and possibly negative, to the first ammunition entry of
/// the player's AmmoManager whose weapon name equals `weaponName` (exact, case-sensitive), then
/// has the manager recount. Every run adds again; hiding the pickup or playing a sound is wired
/// in the scene.
///
/// The player (the object tagged "Player") is looked up once, one second after start-up; until
/// then, and when the player has no AmmoManager or no matching entry, a pick does nothing.
class AmmoCollect : public engine::Component {
  public:
    engine::ObjectRef Player;
    /// Set on each pick: the AmmoManager on `Player`.
    engine::Ref<shooter::AmmoManager> ammoManager;
    std::string weaponName;
    int ammoAmount = 0;

    void onStart() override;

    void PlayerSearchDelay();
    void AmmoPickButton();
};
