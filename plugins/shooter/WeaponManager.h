#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "plugins/shooter/Weapon.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace shooter {

class AmmoManager;

/// The character framework's weapon manager, on the character's object: which weapon is in the
/// right hand, firing it from the character's aim, reloading it from the AmmoManager on the
/// same object, and the ammunition display.
///
/// The display (`ammoText`, optional) reads "<rounds in the magazine> / <rounds carried>", the
/// carried count as last recounted by updateTotalAmmo; it is empty with no right-hand weapon.
///
/// A weapon fires only while its object is active in the hierarchy, so a weapon bound to the
/// hand but not yet shown (an equip still waiting) takes no shots.
///
/// Scene fields: "rightWeapon", "ammoText", "eyeHeight". Operations: "fire", "reload",
/// "updateTotalAmmo".
class WeaponManager : public engine::Component {
  public:
    /// The weapon in the right hand; none for an empty hand.
    engine::Ref<Weapon> rightWeapon;
    engine::Ref<engine::Text> ammoText;
    /// Height in metres of the shots' origin above the character's position.
    float eyeHeight = 1.5f;

    /// Raised by every shot that leaves the right-hand weapon; one flag for the whole program.
    /// Only the listeners (the armed enemies) lower it.
    static inline bool shoot = false;

    /// Binds the Weapon on `weaponObject` (none if it has none) as the right-hand weapon and
    /// refreshes the display.
    void setRightWeapon(engine::GameObject& weaponObject);
    /// Recounts the rounds carried for the right-hand weapon and refreshes the display.
    void updateTotalAmmo();
    /// The rounds carried for the right-hand weapon as of the last recount.
    int totalAmmo() const { return totalAmmo_; }

    /// Fires the right-hand weapon from the aim: the character's position raised by
    /// `eyeHeight`, along aimDirection(). A shot raises `shoot`. An empty magazine reloads on
    /// its own: after the shot that empties it, or at a try to fire with it empty. Returns
    /// whether a shot left.
    bool fire();
    /// Starts reloading the right-hand weapon from its entry in the AmmoManager; the rounds are
    /// taken from the entry at once. Returns whether a reload started.
    bool reload();

    /// Where shots go: the direction set by setAimDirection, or the character's forward while
    /// none is set.
    engine::Vec3 aimDirection() const;
    /// Sets the aim (world space; a zero vector goes back to the character's forward).
    void setAimDirection(engine::Vec3 direction);

    /// Completes a due reload in the display.
    void onUpdate() override;

  private:
    AmmoManager* ammoManager() const;
    void refreshDisplay();

    int totalAmmo_ = 0;
    engine::Vec3 aim_{0.0f};
};

}  // namespace shooter
