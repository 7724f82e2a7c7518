#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "apps/zsim/HumanTraits.h"
#include "apps/zsim/RunOptions.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavigationWorld.h"

namespace engine {
class World;
class GameObject;
class Transform;
}  // namespace engine

namespace zsim {

class Reporter;

/// Plays the campaign the way a person would. It reads only what a player can see (which panels
/// and buttons are up, labels, where the player, the exit and the zombies are, the lie of the
/// land, the objects in the level that work as buttons) and acts only through what a player has:
/// pressing buttons, touching the screen and pushing the movement axes. It never calls a game
/// component. While a cutscene has taken the controls it waits, as a player watching it would,
/// and then looks at the screen for a moment before acting.
///
/// In a level it follows the HUD's red marker (the current objective) while it is on the screen
/// and its way is open, working out where on the ground it points; while that way is shut it
/// heads for the nearest marker on the screen it can reach, and with none for the red marker or
/// the exit, pressing a level button within reach (a lift's) by touch where the way on is shut.
/// It presses a door's open button when one comes up and picks up keys within reach.
///
/// The campaign: pick Carlos, open the first level, walk to its exit, note the level-clear panel,
/// go on to the next levels and clear them too (the last one waits for its pack to download;
/// when its error panel comes up instead, it goes home and stops), return to the main menu, and
/// check that every level lock is gone.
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
    /// Aims at the nearest zombie or armed enemy in plain sight and holds the trigger.
    void fightFrom(engine::GameObject& player);
    /// The nearest zombie or armed enemy in plain sight, where to aim at it.
    std::optional<engine::Vec3> nearestVisibleTarget(engine::Vec3 eye,
                                                     const engine::Transform& self) const;
    /// The nearest object tagged `tag` nearer than `bestDistance` whose body is the first thing
    /// on the line of sight; `bestDistance` becomes its distance.
    std::optional<engine::Vec3> nearestVisible(const char* tag, engine::Vec3 eye,
                                               const engine::Transform& self,
                                               float& bestDistance) const;
    bool wantsInventory() const;
    /// With the inventory open: a health pack when the glow is lit, else the next weapon.
    void useInventory();
    const engine::GameObject* nearbyPickup(engine::Vec3 position) const;
    /// Presses a door's open button or a key within reach; true when it pressed one.
    bool useDoorsAndKeys(engine::Vec3 position);
    /// A HUD marker on the screen: where on the ground it points, whether it is the red one (the
    /// current objective), and the distance the HUD prints beside it.
    struct MarkerOnTheGround {
        engine::Vec3 point;
        bool current;
        float distance;
    };
    std::vector<MarkerOnTheGround> markersOnTheGround() const;
    bool press(const std::string& button);
    void walkTowards(engine::Vec3 from, engine::Vec3 goal);

    // Objectives: the player heads for the red HUD marker while its way is open, else the
    // nearest marker on the screen that can be reached, else the red one or the exit; where the
    // way there is shut, a level button within reach (a lift's) is pressed.
    void followObjectives(engine::Vec3 position);
    std::optional<engine::Vec3> currentObjective(engine::Vec3 position);
    bool wayIsShut(engine::Vec3 from, engine::Vec3 goal);
    /// The way from `from` to `goal`; none before the game has built its navigation mesh.
    std::optional<engine::NavPath> pathOf(engine::Vec3 from, engine::Vec3 goal);
    bool pressButtonWithinReach(engine::Vec3 position);

    // Touches: an object in the level is pressed with a second finger while the first holds the
    // movement stick, as on the phone; the fingers lift in the next frame.
    bool touchObject(const engine::GameObject& object);
    void liftFingers();
    /// Notes each new message of the level's objective label, as a player reads it (also while
    /// a cutscene has the controls).
    void readObjectiveMessage();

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
    bool watchingCutscene_ = false;
    std::vector<engine::Vec3> route_;
    double routePlannedAt_ = -1.0;
    bool sawGameOver_ = false;
    bool healthPacksLeft_ = true;
    double nextDoorPressAt_ = 0.0;
    // The equip buttons of the inventory panel, in the order the autopilot falls back on them.
    static constexpr std::array<const char*, 4> kWeaponButtons{"RifleButton", "ShotGunButton",
                                                               "HandGunButton", "RPGButton"};
    std::size_t weaponChoice_ = 0;
    double nextButtonPressAt_ = 0.0;
    bool fingersDown_ = false;
    std::string objectiveMessage_;
    const std::string character_ = "Carlos";
    std::string scene_;
    // A person's reaction time, aim, route and hesitation (--skill); none: the plain autopilot.
    std::optional<HumanTraits> traits_;
};

}  // namespace zsim
