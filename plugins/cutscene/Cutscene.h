#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace cutscene {

/// A cutscene of the sequencer: `play()` runs it for `lengthSeconds` of scaled time and then fires
/// `onFinished`. Playing it again while it runs starts it over. Scene fields: "lengthSeconds",
/// "onFinished", "playOnStart" (an opening cutscene plays from the level's first frame).
///
/// While it plays the player has no controls: it takes the character framework's input
/// (shooter::ShooterInput) when it starts and gives it back when it ends, is stopped, or goes
/// out of play (disabled, deactivated, destroyed with its scene), before `onFinished` runs.
class Cutscene : public engine::Component {
  public:
    float lengthSeconds = 5.0f;
    engine::SceneEvent onFinished;
    bool playOnStart = false;

    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    /// Times this cutscene has been started.
    int playCount() const { return playCount_; }

    void onUpdate() override;

  private:
    void holdControls(bool hold);

    bool playing_ = false;
    bool holdingControls_ = false;
    float elapsed_ = 0.0f;
    int playCount_ = 0;
};

}  // namespace cutscene
