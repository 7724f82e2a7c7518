#pragma once

#include "engine/core/Handle.h"
#include "plugins/hud/HudMarker.h"

class hudSystemManager;

/// The game's HUD marker: the package's marker with a rank in the level's priority scheme. The
/// marker of the current priority is tinted red and the other listed markers white, by the
/// level's hudSystemManager (the first one in the scene, found when first needed).
///
/// Showing a participating marker (`toChangePriority`) marks it shown for the scheme and raises
/// the shared current priority to its rank when that is higher, recolouring the list. Hiding one
/// marks it not shown and lets the manager fall back to the nearest shown marker below the
/// current priority, except during the first 5 seconds after the marker's start-up, when hides
/// (such as the package's own hide of a marker not shown from the start) leave the scheme alone.
/// Every marker's start-up resets the current priority to 0.
class PriorityHudMarker : public hud::HudMarker {
  public:
    /// This marker's rank: its index in the manager's `blHuds`.
    int myPriority = 0;
    bool iAmActivated = false;
    /// The current priority (a rank), one value for the whole game.
    static inline int priorityValueStatic = 0;
    bool toChangePriority = false;

    void onStart() override;
    /// Ends the start-up window in which hides leave the priorities alone.
    void delayOff();

  protected:
    void onShown() override;
    void onHidden() override;

  private:
    hudSystemManager* manager();

    bool startDelay = true;
    engine::Ref<hudSystemManager> manager_;
};
