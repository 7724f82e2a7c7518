#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}

/// Plays a hurt sound when the scene asks (`ProduceSound`): one clip of `HurtSound`, drawn
/// uniformly at random, played once on the sound source of its own object (taken at first
/// activation). Nothing without clips or a source.
class SoundOnDamage : public engine::Component {
  public:
    std::vector<engine::AudioClip> HurtSound;
    engine::Ref<engine::AudioSource> aud;

    void onStart() override;
    void ProduceSound();
};
