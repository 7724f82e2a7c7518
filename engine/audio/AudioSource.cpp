/*
 * Starts, counts down and stops a source's clip and one-shots, and tells AudioSystem when there is
 * something to advance. play and playOneShot both pass canStart, set up their state and then call
 * started, which puts the source on the system's busy list; from there advance moves it on until
 * isPlaying turns false. onEnable registers with the system before it may play, and onDisable
 * stops playback before it leaves.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

namespace {
const engine::Registration<AudioSource> registration("AudioSource", [](auto& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("ignorePause", &AudioSource::ignorePause);
    t.op("Play", &AudioSource::play);
    t.op("Stop", &AudioSource::stop);
});
}  // namespace

void AudioSource::onEnable() {
    world().service<AudioSystem>().add(*this);
    if (playOnAwake && !clip.isNone()) {
        play();
    }
}

void AudioSource::onDisable() {
    stop();
    if (auto* system = world().findService<AudioSystem>()) {
        system->remove(*this);
    }
}

bool AudioSource::canStart(const AudioClip& what) {
    if (what.isNone()) {
        return false;
    }
    if (!isActiveAndEnabled()) {
        world().log().warning(
            fmt::format("AudioSource on '{}': cannot play \"{}\" while disabled "
                        "or inactive",
                        gameObject().name(), what.name.view()));
        return false;
    }
    return true;
}

void AudioSource::play() {
    if (!canStart(clip)) {
        return;
    }
    playing_ = true;
    timeSeconds_ = 0.0f;
    world().service<AudioSystem>().started(*this, clip.name.str().c_str());
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!canStart(oneShot)) {
        return;
    }
    if (!oneShots_) {
        oneShots_ = std::make_unique<std::vector<Voice>>();
    }
    // The volume is fixed at the start: a scale of 0.5 on a volume of 0.8 stores 0.4, and later
    // changes of volume do not reach this voice. A negative length counts as 0, so such a voice
    // ends at the next advance.
    oneShots_->push_back({oneShot, std::max(oneShot.lengthSeconds, 0.0f),
                          std::clamp(volumeScale, 0.0f, 1.0f) * effectiveVolume()});
    world().service<AudioSystem>().started(*this, oneShot.name.str().c_str());
}

void AudioSource::stop() {
    playing_ = false;
    timeSeconds_ = 0.0f;
    if (oneShots_) {
        oneShots_->clear();
    }
}

float AudioSource::effectiveVolume() const {
    return std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::advance(float realSeconds) {
    if (playing_) {
        timeSeconds_ += realSeconds;
        const float length = clip.lengthSeconds;
        if (timeSeconds_ >= length) {
            // Keeps the part past the end: 2.5 seconds into a 2 second loop goes on at 0.5. A
            // length of 0 takes the other branch, since fmod by 0 gives NaN.
            if (loop && length > 0.0f) {
                timeSeconds_ = std::fmod(timeSeconds_, length);
            } else {
                playing_ = false;
                timeSeconds_ = 0.0f;
            }
        }
    }
    if (oneShots_ && !oneShots_->empty()) {
        for (Voice& voice : *oneShots_) {
            voice.remainingSeconds -= realSeconds;
        }
        std::erase_if(*oneShots_, [](const Voice& v) { return v.remainingSeconds <= 0.0f; });
    }
}

}  // namespace engine
