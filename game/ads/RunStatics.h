#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Service.h"

namespace engine {
class World;
}

/// Class-wide values of the advertising classes (the singletons' kept instance and flags,
/// `menu_ads.displayedOnce`) last one run of the game, and a world is one run. They are static,
/// so they would outlive the world whose objects they point at: each class hands a reset here,
/// and the world's end runs every reset. A handle left pointing into a finished world could
/// otherwise resolve against a newer one.
class RunStatics : public engine::Service {
  public:
    explicit RunStatics(engine::World& /*world*/) {}
    ~RunStatics() override {
        for (void (*reset)() : resets_) {
            reset();
        }
    }
    RunStatics(const RunStatics&) = delete;
    RunStatics& operator=(const RunStatics&) = delete;

    /// Runs `reset` when the world ends; a reset handed in twice runs once.
    void resetAtEnd(void (*reset)()) {
        if (std::find(resets_.begin(), resets_.end(), reset) == resets_.end()) {
            resets_.push_back(reset);
        }
    }

  private:
    std::vector<void (*)()> resets_;
};
