/*
 * Walks the sources that have something playing once per frame, advances them and closes the gaps
 * left by finished ones. started appends a source to busy_ and notes its place in busyIndex_;
 * afterUpdate rewrites both as it compacts, and remove uses that place to null the entry without a
 * search.
 */
#include "engine/audio/AudioSystem.h"

#include <cassert>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : world_(world) {}

void AudioSystem::afterUpdate(float /*deltaSeconds*/) {
    const float realSeconds = world_.time().unscaledDeltaTime;
    // Advancing one source touches no other: the list's order decides nothing but its upkeep.
    std::size_t kept = 0;
    for (AudioSource* source : busy_) {
        if (!source) {
            continue;
        }
        if (!paused_ || source->ignorePause) {
            source->advance(realSeconds);
        }
        if (source->isPlaying()) {
            // kept never passes the entry being read, so this overwrites only places already
            // visited: with a finished source, a null and a playing one, the last moves from 2 to
            // 0.
            source->busyIndex_ = static_cast<std::uint32_t>(kept);
            busy_[kept++] = source;
        } else {
            source->busyIndex_ = AudioSource::kNotBusy;
        }
    }
    busy_.resize(kept);
}

void AudioSystem::add(AudioSource& /*source*/) {
    ++count_;
}

void AudioSystem::remove(AudioSource& source) {
    assert(count_ > 0);
    --count_;
    if (source.busyIndex_ != AudioSource::kNotBusy) {
        assert(busy_[source.busyIndex_] == &source);
        busy_[source.busyIndex_] = nullptr;
        source.busyIndex_ = AudioSource::kNotBusy;
    }
}

void AudioSystem::started(AudioSource& source, const char* clipName) {
    ++playsStarted_;
    if (source.busyIndex_ == AudioSource::kNotBusy) {
        source.busyIndex_ = static_cast<std::uint32_t>(busy_.size());
        busy_.push_back(&source);
    }
    if (logPlays_) {
        world_.log().info(fmt::format("audio: '{}' on '{}'", clipName, source.gameObject().name()));
    }
}

}  // namespace engine
