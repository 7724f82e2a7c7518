#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace shooter {

/// The rounds carried for one weapon.
struct AmmoEntry {
    /// Matched exactly (case-sensitive) against Weapon::weaponName.
    std::string weaponName;
    int ammoId = 0;
    /// Rounds carried outside the magazine; nothing clamps it.
    int count = 0;
};

/// The ammunition a character carries, as a list of entries; on the character's object, beside
/// its WeaponManager. Where several entries share a weapon name, the first in list order is the
/// one that weapon draws from and pickups feed. Scene field: "ammo" (a list of
/// {"weaponName", "ammoId", "count"}).
class AmmoManager : public engine::Component {
  public:
    std::vector<AmmoEntry> ammo;

    /// The first entry for `weaponName`, or nullptr.
    AmmoEntry* entryFor(std::string_view weaponName);
    /// The count of the first entry for `weaponName`; 0 without one.
    int countFor(std::string_view weaponName) const;
    /// Recounts after the entries changed and refreshes the ammunition display (the
    /// WeaponManager on this object).
    void updateTotalAmmo();
};

}  // namespace shooter

namespace engine {

template <>
struct FieldTraits<shooter::AmmoEntry> {
    static FieldType describe() {
        return structType<shooter::AmmoEntry>({{"weaponName", &shooter::AmmoEntry::weaponName},
                                               {"ammoId", &shooter::AmmoEntry::ammoId},
                                               {"count", &shooter::AmmoEntry::count}});
    }
};

}  // namespace engine
