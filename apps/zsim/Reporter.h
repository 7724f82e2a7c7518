#pragma once

#include <map>
#include <ostream>
#include <span>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class World;
}
namespace ads {
struct AdEvent;
}
namespace shooter {
class PlayerController;
}

namespace zsim {

/// Prints what a player would see: a status line about once a second of game time (countdown,
/// time spent, health, kills), a line for every panel that comes up, every button the autopilot
/// presses, every advert requested, every advert the ad networks show (videos with their
/// placement; interstitial loads, shows and closes), every HUD marker shown, hidden or
/// recoloured, every door opened, closed, unlocked or found locked, and the progress of a level
/// pack's download as its panel shows it.
class Reporter {
  public:
    Reporter(engine::World& world, std::ostream& out, bool quiet);

    /// The panels of the bundled scenes a player notices coming up, by object name.
    static std::span<const char* const> panels();

    void afterFrame();
    void buttonPressed(const std::string& name);
    void note(const std::string& text);

    /// The text of the first active label on an object called `objectName`, empty if none.
    std::string labelText(const std::string& objectName) const;

  private:
    void printStatus();
    void watchPanels();
    void watchDownload();
    void watchAdverts();
    /// A line each time a bullet hits the player.
    void watchShots();
    void watchMarkers();
    void watchDoors();
    void advert(const ads::AdEvent& event);

    engine::World& world_;
    std::ostream& out_;
    bool quiet_;
    double nextStatusAt_ = 0.0;
    std::map<std::string, bool> panelShown_;
    std::map<std::string, int> advertFlags_;
    std::string lastScene_;
    std::string lastDownload_;
    const shooter::PlayerController* shotWatched_ = nullptr;
    int shotsSeen_ = 0;
    struct MarkerSeen {
        bool shown = false;
        engine::Color tint;
        std::string label;
    };
    // By the marker's object name; a marker whose object is gone or put away counts as hidden.
    std::map<std::string, MarkerSeen> markers_;
    struct DoorSeen {
        bool open = false;
        bool locked = false;
    };
    std::map<std::string, DoorSeen> doors_;
    // A button was pressed since the last frame (the open-door button answers at once).
    bool pressed_ = false;
};

}  // namespace zsim
