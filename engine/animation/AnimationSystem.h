#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class Animator;
class World;

/// Advances every active and enabled Animator once per frame, after the per-frame steps, by the
/// scaled frame time. Animators join when enabled and leave when disabled or destroyed; one
/// enabled during the advance joins from the next frame.
class AnimationSystem final : public Service {
  public:
    explicit AnimationSystem(World& world);

    void afterUpdate(float deltaSeconds) override;

    void add(Animator& animator);
    void remove(Animator& animator);
    /// Animators currently advanced each frame.
    std::size_t count() const;

  private:
    void compact();

    // Entries of animators that left are null until the next compaction, so that an event
    // disabling an animator cannot shift the list being walked.
    std::vector<Animator*> animators_;
    std::size_t holes_ = 0;
};

}  // namespace engine
