#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"

namespace engine {

/// Plays audio clips on its object. Scene fields: "clip", "volume" (0 to 1), "loop",
/// "playOnAwake" (play `clip` each time the source becomes enabled and active), "ignorePause"
/// (keeps playing under the global audio pause, for the sounds of a pause menu).
///
/// Playback runs in real time (the unscaled frame time, as sound does on a device: slow motion
/// and a time scale of 0 do not stretch or stop it) and stands still under the global pause of
/// AudioSystem. A clip that does not loop stops playing once its length has elapsed. A source
/// that is disabled or whose object is deactivated stops, and cannot be started until it is
/// enabled and active again (such requests are written to the log as warnings).
class AudioSource : public Component {
  public:
    // Carved among the 112-byte blocks sources had until they shrank: a walking crowd's frame
    // is tuned to where its components lie (in a class of their own, beside the colliders, it
    // measured a tenth slower).
    static void* operator new(std::size_t size) {
        return block_pool::allocateAmong(size, kPlacedAmong);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        block_pool::releaseAmong(block, size, kPlacedAmong);
    }

    AudioClip clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool ignorePause = false;

    /// Plays `clip` from its start, restarting it if it is playing. Nothing with no clip.
    void play();
    /// Plays `oneShot` once, on top of whatever plays (it does not loop and does not replace
    /// `clip`), at `volumeScale` × volume. Nothing with no clip.
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    /// Stops `clip` and every one-shot.
    void stop();
    /// True while `clip` or a one-shot plays (also while the global pause holds them).
    bool isPlaying() const { return playing_ || oneShotCount() > 0; }
    /// Seconds into `clip` (0 when it is not playing).
    float time() const { return playing_ ? timeSeconds_ : 0.0f; }
    /// One-shots still playing.
    std::size_t oneShotCount() const { return oneShots_ ? oneShots_->size() : 0; }
    /// `volume` clamped to [0, 1].
    float effectiveVolume() const;

    /// Advances playback by `realSeconds`; AudioSystem calls this each frame unless paused.
    void advance(float realSeconds);

    void onEnable() override;
    void onDisable() override;

  private:
    friend class AudioSystem;

    struct Voice {
        AudioClip clip;
        float remainingSeconds = 0.0f;
        float volume = 1.0f;
    };

    bool canStart(const AudioClip& what);

    static constexpr std::uint32_t kNotBusy = UINT32_MAX;
    static constexpr std::size_t kPlacedAmong = 112;

    // Laid out so that a source takes 80 bytes: a crowd has one per zombie.
    bool playing_ = false;
    float timeSeconds_ = 0.0f;
    // Its place in AudioSystem's list of sources with something playing, or kNotBusy.
    std::uint32_t busyIndex_ = kNotBusy;
    // Made with the first one-shot: most sources never play one.
    std::unique_ptr<std::vector<Voice>> oneShots_;
};

}  // namespace engine
