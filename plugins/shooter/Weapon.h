#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"
#include "plugins/shooter/Damage.h"

namespace engine {
class GameObject;
}

namespace shooter {

/// A weapon of the character framework, on the weapon's own scene object (a child of the
/// character that carries it).
///
/// A shot is a ray cast through the physics world from the given origin: the first solid
/// collider on the ray that is not one of the shooter's own takes the shot, and when its object
/// has a HitReceiver that receiver gets the weapon's `damage` as one attack (with the shooter as
/// sender). Colliders without a receiver (walls) stop the shot. A shotgun casts `pellets` rays,
/// each turned away from the aim by up to `spreadDegrees` (drawn from the world's random
/// generator, so runs repeat), and each pellet delivers `damage`. A rocket launcher casts no
/// ray: it copies `rocketTemplate` at the origin, facing the aim, sets the copy's Rocket to
/// pass through the shooter and gives the copy's Explosive the weapon's damage.
///
/// Each shot takes one round from the magazine; shots are at most `fireRate` per second of
/// scaled time. A reload takes rounds at once and makes them available `reloadSeconds` later;
/// the weapon cannot fire in between.
///
/// Scene fields: "weaponName", "damage", "fireRate", "magazineSize", "ammoInMagazine",
/// "reloadSeconds", "range", "pellets", "spreadDegrees", "isRocketLauncher", "rocketTemplate".
class Weapon : public engine::Component {
  public:
    /// The name that ammunition entries are matched against (exact, case-sensitive).
    std::string weaponName;
    /// The attack one bullet, pellet or rocket delivers.
    Damage damage{25, "bullet", {}};
    /// Shots per second of scaled time at most; 0 or less: no limit.
    float fireRate = 3.0f;
    /// Rounds a full magazine holds.
    int magazineSize = 12;
    /// Rounds in the magazine now.
    int ammoInMagazine = 12;
    /// Scaled seconds from the start of a reload until its rounds can be fired.
    float reloadSeconds = 1.5f;
    /// Length of a shot's ray in metres.
    float range = 100.0f;
    /// Rays per shot (a shotgun's pellets); values below 1 count as 1.
    int pellets = 1;
    /// Largest angle in degrees between a pellet's ray and the aim; 0: every ray on the aim.
    float spreadDegrees = 0.0f;
    /// Fires rockets copied from `rocketTemplate` instead of rays.
    bool isRocketLauncher = false;
    /// The object tree copied for each rocket (usually a template).
    engine::ObjectRef rocketTemplate;

    /// Fires one shot from `origin` (world space) along `direction` (need not be unit length).
    /// The colliders of `shooter` and its descendants are passed through; nullptr: those of the
    /// root of this weapon's hierarchy. Returns whether a shot left: false while reloading, with
    /// an empty magazine, before the rate allows the next shot, with a zero direction, or for a
    /// rocket launcher without a rocket template (with a log line).
    bool fire(engine::Vec3 origin, engine::Vec3 direction, engine::GameObject* shooter = nullptr);

    /// Starts a reload taking up to `availableRounds` rounds (what the magazine lacks) and
    /// returns how many it took; 0, and no reload, when one is already running, the magazine is
    /// full, or no rounds are available.
    int reload(int availableRounds);
    /// Whether a reload is still running (one whose time has come is completed here).
    bool isReloading();

  private:
    void completeDueReload();
    void castRay(engine::Vec3 origin, engine::Vec3 direction, engine::GameObject& shooter);
    bool launchRocket(engine::Vec3 origin, engine::Vec3 direction, engine::GameObject& shooter);
    engine::Vec3 pelletDirection(engine::Vec3 aim);

    double nextShotTime_ = 0.0;
    double reloadDoneTime_ = 0.0;
    int reloadingRounds_ = 0;
    bool reloading_ = false;
};

}  // namespace shooter
