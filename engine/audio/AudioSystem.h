#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class AudioSource;
class World;

/// The world's audio: advances every active and enabled AudioSource once per frame, after the
/// per-frame steps, by the real (unscaled) frame time, and holds the global audio pause.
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
    /// Sources currently advanced each frame.
    std::size_t count() const { return sources_.size() - holes_; }
    /// Called by AudioSource when a clip starts.
    void started(const AudioSource& source, const char* clipName);

  private:
    void compact();

    World& world_;
    bool paused_ = false;
    bool logPlays_ = false;
    std::uint64_t playsStarted_ = 0;
    // Entries of sources that left are null until the next compaction, so that a source stopped
    // and disabled during the walk cannot shift the list.
    std::vector<AudioSource*> sources_;
    std::size_t holes_ = 0;
};

}  // namespace engine
