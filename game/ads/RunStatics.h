#pragma once

#include "engine/core/Service.h"

namespace engine {
class World;
}

/// The game keeps a few values class-wide, for the life of the process: the level's kill count
/// (`GameController::zombieKill`), the revive counter (`ZombieAI::TempCounter`), the highest
/// marker priority (`PriorityHudMarker::priorityValueStatic`), the gunshot flag
/// (`shooter::WeaponManager::shoot`), and the advertising classes' kept instances and flags
/// (the singletons', `menu_ads.displayedOnce`). They belong to one run of the game, and a world
/// is one run. This is the one place that starts them afresh: resetClassWideValues() sets every
/// one of them back to its first value, and both the end of a world (this service's) and the
/// start of a run of the headless player call it, so a value added here is reset at both.
///
/// A class whose values are templates' statics (one per component class, unknown here) hands its
/// reset in with resetAtEnd(). Without the reset, a handle left pointing into a finished world
/// could resolve against a newer one, and a second run in one process would not start where the
/// first did.
class RunStatics : public engine::Service {
  public:
    explicit RunStatics(engine::World& /*world*/) {}
    ~RunStatics() override { resetClassWideValues(); }
    RunStatics(const RunStatics&) = delete;
    RunStatics& operator=(const RunStatics&) = delete;

    /// Sets every class-wide value of the game back to its first value: the game's own and each
    /// reset handed in so far in this process.
    static void resetClassWideValues();

    /// Has `reset` run by every resetClassWideValues() from now on (so at the latest when this
    /// world ends); a reset handed in twice runs once.
    void resetAtEnd(void (*reset)());
};
