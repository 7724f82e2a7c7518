/*
 * Binds the hurt-sound component for scenes; `onStart` replaces whatever `aud` the scene had set
 * with the object's own source.
 */
#include "game/enemies/SoundOnDamage.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace {
const engine::Registration<SoundOnDamage> registration("SoundOnDamage", [](auto& t) {
    t.field("HurtSound", &SoundOnDamage::HurtSound);
    t.field("aud", &SoundOnDamage::aud);
    t.op("ProduceSound", &SoundOnDamage::ProduceSound);
});
}  // namespace

void SoundOnDamage::onStart() {
    aud = getComponent<engine::AudioSource>();
}

void SoundOnDamage::ProduceSound() {
    engine::AudioSource* source = aud.get();
    if (!source || HurtSound.empty()) {
        return;
    }
    // The return above keeps an empty list from reaching the draw; with 3 clips the pick is 0, 1
    // or 2.
    const int pick = world().random().range(static_cast<int>(HurtSound.size()));
    source->playOneShot(HurtSound[static_cast<std::size_t>(pick)]);
}
