#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "apps/zsim/RunOptions.h"
#include "engine/core/Math.h"

namespace engine {
class World;
class GameObject;
class Transform;
}  // namespace engine

namespace zsim {

class Reporter;

/// Plays the campaign the way a person would. It reads only what a player can see (which panels
/// and buttons are up, labels, where the player, the exit and the zombies are, the lie of the
/// land) and acts only through what a player has: pressing buttons and pushing the movement
/// axes. It never calls a game component.
///
/// In a level it follows the HUD's red marker (the current objective) while it is on the screen,
/// working out where on the ground it points, presses a door's open button when one comes up,
/// and picks up keys within reach; with no red marker in view it heads for the exit.
///
/// The campaign: pick Carlos, open the first level, walk to its exit, note the level-clear panel,
/// go on to the next level and clear it too, return to the main menu, and check that every level
/// lock is gone.
class Autopilot {
  public:
    Autopilot(engine::World& world, Reporter& reporter, const RunOptions& options);

    /// Looks at the screen and sets this frame's input.
    void beforeFrame();
    bool finished() const { return finished_; }
    RunResult result() const { return result_; }

  private:
    void inMenu();
    void inLevel(engine::GameObject& player);
    /// Aims at the nearest zombie in plain sight and holds the trigger.
    void fightFrom(engine::GameObject& player);
    std::optional<engine::Vec3> nearestVisibleZombie(engine::Vec3 eye,
                                                     const engine::Transform& self) const;
    bool wantsInventory() const;
    /// With the inventory open: a health pack when the glow is lit, else the next weapon.
    void useInventory();
    const engine::GameObject* nearbyPickup(engine::Vec3 position) const;
    /// Presses a door's open button or a key within reach; true when it pressed one.
    bool useDoorsAndKeys(engine::Vec3 position);
    /// Where on the ground the red HUD marker on the screen points, if one is in view.
    std::optional<engine::Vec3> redMarkerOnTheGround() const;
    bool press(const std::string& button);
    void walkTowards(engine::Vec3 from, engine::Vec3 goal);
    void stop();
    void finish(std::string reason);
    bool visible(const std::string& objectName) const;
    static double parseClock(const std::string& text);

    engine::World& world_;
    Reporter& reporter_;
    RunOptions options_;
    RunResult result_;
    bool finished_ = false;
    // What the player has done so far in the campaign.
    bool characterPicked_ = false;
    bool levelRequested_ = false;
    double waitUntil_ = 0.0;
    std::vector<engine::Vec3> route_;
    double routePlannedAt_ = -1.0;
    bool sawGameOver_ = false;
    bool healthPacksLeft_ = true;
    double nextDoorPressAt_ = 0.0;
    // The equip buttons of the inventory panel, in the order the autopilot falls back on them.
    static constexpr std::array<const char*, 4> kWeaponButtons{"RifleButton", "ShotGunButton",
                                                               "HandGunButton", "RPGButton"};
    std::size_t weaponChoice_ = 0;
    const std::string character_ = "Carlos";
    std::string scene_;
};

}  // namespace zsim
