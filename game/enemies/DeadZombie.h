#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Renderer;
}

/// Dissolves a corpse: when it first becomes active it gives each renderer of `mesh` its own
/// materials and 2 seconds later starts running "_DissolveAmount" of their first materials from
/// 1 to 0 over 5 seconds, watching the first renderer's first material; once that is below 0.01
/// the corpse object is destroyed. A missing property reads 0, and so does a corpse without
/// renderers: either is destroyed on the first frame of the dissolve.
class DeadZombie : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Renderer>> mesh;
    bool isDead = false;
    /// Dissolve progress, 0 to 1.
    float timer = 0.0f;

    void onStart() override;
    void onUpdate() override;
    void DeadTrue();

  private:
    float watchedAmount();
    void setAmount(float value);
};
