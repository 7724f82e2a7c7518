#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class AudioSource;
class World;

/// The world's audio: advances every active and enabled AudioSource that is playing once per
/// frame, after the per-frame steps, by the real (unscaled) frame time, and holds the global audio
/// pause.
///
/// Under the pause nothing advances (sources with `ignorePause` excepted): clips keep their
/// place and resume when the pause is lifted. Requests made under the pause take effect, so a
/// clip started while paused counts as playing and begins when the pause ends.
class AudioSystem final : public Service {
  public:
    explicit AudioSystem(World& world);

    void afterUpdate(float deltaSeconds) override;

    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    /// Clips started since the world began (plays and one-shots), for the headless player's
    /// summary.
    std::uint64_t playsStarted() const { return playsStarted_; }
    /// Writes a line to the engine log for every clip started ("audio: 'clip' on 'object'").
    /// Off by default: a level starts hundreds of sounds.
    void setLogPlays(bool logPlays) { logPlays_ = logPlays; }

    void add(AudioSource& source);
    void remove(AudioSource& source);
    /// Active and enabled sources (those that may play).
    std::size_t count() const { return count_; }
    /// Called by AudioSource when a clip or one-shot starts: the source advances each frame
    /// from then on until it has nothing left to play.
    void started(AudioSource& source, const char* clipName);

  private:
    World& world_;
    bool paused_ = false;
    bool logPlays_ = false;
    std::uint64_t playsStarted_ = 0;
    std::size_t count_ = 0;
    // The sources with something playing, in the order they started: silent ones cost nothing
    // per frame. Entries of sources that left are null until the next frame's walk, so that a
    // source stopped and disabled meanwhile cannot shift the list.
    std::vector<AudioSource*> busy_;
};

}  // namespace engine
