#include "engine/audio/AudioSystem.h"

#include <cassert>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem::AudioSystem(World& world) : world_(world) {}

void AudioSystem::afterUpdate(float /*deltaSeconds*/) {
    if (holes_ > 0) {
        compact();
    }
    const float realSeconds = world_.time().unscaledDeltaTime;
    for (AudioSource* source : sources_) {
        if (source && (!paused_ || source->ignorePause)) {
            source->advance(realSeconds);
        }
    }
}

void AudioSystem::add(AudioSource& source) {
    source.systemIndex_ = static_cast<std::uint32_t>(sources_.size());
    sources_.push_back(&source);
}

void AudioSystem::remove(AudioSource& source) {
    const std::uint32_t index = source.systemIndex_;
    assert(index < sources_.size() && sources_[index] == &source);
    sources_[index] = nullptr;
    ++holes_;
}

void AudioSystem::started(const AudioSource& source, const char* clipName) {
    ++playsStarted_;
    if (logPlays_) {
        world_.log().info(fmt::format("audio: '{}' on '{}'", clipName, source.gameObject().name()));
    }
}

void AudioSystem::compact() {
    std::size_t kept = 0;
    for (AudioSource* source : sources_) {
        if (source) {
            source->systemIndex_ = static_cast<std::uint32_t>(kept);
            sources_[kept++] = source;
        }
    }
    sources_.resize(kept);
    holes_ = 0;
}

}  // namespace engine
