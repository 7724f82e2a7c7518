#pragma once

#include <cstdint>
#include <utility>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

class GameController;
namespace shooter {
class Weapon;
class WeaponManager;
}  // namespace shooter

/// The weapon a character equips on its own when the level starts. The rocket launcher has no
/// value: it cannot be the start weapon.
enum class PickGun : std::int32_t { none = 0, HandGun = 1, Rifle = 2, ShotGun = 3 };

namespace engine {
template <>
struct EnumNames<PickGun> {
    static constexpr std::pair<const char*, PickGun> values[] = {{"none", PickGun::none},
                                                                 {"HandGun", PickGun::HandGun},
                                                                 {"Rifle", PickGun::Rifle},
                                                                 {"ShotGun", PickGun::ShotGun}};
};
}  // namespace engine

/// Switches the weapon in a character's right hand: the four equip buttons of the character's
/// inventory panel, and the start weapon equipped when the level controller activates the
/// character. Which weapon is held is the weapon manager's right-hand weapon.
///
/// An equip sequence hides all four weapons, clears the hand, plays the equip animation
/// ("EquipItemID" 2 for the handgun, 3 for the others, then the trigger "EquipItem"), binds the
/// chosen weapon to the hand, waits 0.5 s of scaled time and shows the chosen weapon, then
/// recounts its ammunition.
///
/// The last equip wins: starting an equip sequence ends any equip sequence of this component
/// still waiting, so a stale wait can never show the weapon of an earlier press, and after the
/// last wait exactly one weapon is shown and held. (Each of EquipHandGun, EquipRifle,
/// EquipShotGun and EquipRPG does this when it makes its sequence, so it holds however the
/// sequence is started: a button, the start weapon, or a scene calling the operation.)
///
/// References are not checked before use: an operation that needs a missing one (a weapon, the
/// weapon manager, the animator, the level controller) stops there with an error in the engine
/// log, as an exception out of a step does.
class WeaponInventory : public engine::Component {
  public:
    engine::Ref<shooter::Weapon> HandGun;
    engine::Ref<shooter::Weapon> Rifle;
    engine::Ref<shooter::Weapon> Shotgun;
    engine::Ref<shooter::Weapon> RPG;
    engine::Ref<shooter::WeaponManager> ShooterManager;
    /// Set at start-up: the animator on this object.
    engine::Ref<engine::Animator> anim;
    /// Set at start-up: the first GameController in the scene.
    engine::Ref<GameController> gameController;
    PickGun PickGunFromStart = PickGun::none;

    void onStart() override;

    void HandGunEquipButton();
    void RifleEquipButton();
    void ShotGunEquipButton();
    void RPGEquipButton();

    engine::Sequence EquipHandGun();
    engine::Sequence EquipRifle();
    engine::Sequence EquipShotGun();
    engine::Sequence EquipRPG();

  private:
    using WeaponField = engine::Ref<shooter::Weapon> WeaponInventory::*;

    void equipButton(WeaponField weapon, engine::Sequence (WeaponInventory::*equip)());
    /// Ends the equip still waiting and makes the sequence that equips `weapon`.
    engine::Sequence newEquip(WeaponField weapon, int equipItemId);
    engine::Sequence equipSequence(WeaponField weapon, int equipItemId);

    engine::ParamId equipItemId_;
    engine::ParamId equipItem_;
};
