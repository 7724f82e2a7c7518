#pragma once

#include "engine/core/Service.h"

namespace engine {
class World;
}

namespace shooter {

/// Whether the player character obeys its controls; obtain it with
/// world.service<ShooterInput>(). Whoever takes the controls away (a playing cutscene) holds them
/// and gives them back: while any hold is on, PlayerMovement and PlayerAim ignore the input
/// surface, so the character stands and holds its fire. Holds are counted, so two overlapping
/// takers each give back only their own.
class ShooterInput : public engine::Service {
  public:
    explicit ShooterInput(engine::World& /*world*/) {}

    /// True while nobody holds the controls.
    bool inputEnabled() const { return holds_ == 0; }
    void takeControls() { ++holds_; }
    /// Gives back one hold (none left: nothing happens).
    void giveBackControls() {
        if (holds_ > 0) {
            --holds_;
        }
    }

  private:
    int holds_ = 0;
};

}  // namespace shooter
