/*
 * Runs a timer that ends by firing onFinished, and holds the player's controls meanwhile.
 * Starting, ending and suspending all go through holdControls(), which keeps each take paired with
 * one give-back.
 */
#include "plugins/cutscene/Cutscene.h"

#include "engine/core/World.h"
#include "plugins/shooter/ShooterInput.h"

namespace cutscene {

namespace {
const engine::Registration<Cutscene> registration("Cutscene", [](auto& t) {
    t.field("lengthSeconds", &Cutscene::lengthSeconds);
    t.field("onFinished", &Cutscene::onFinished);
    t.field("playOnStart", &Cutscene::playOnStart);
    t.op("Play", &Cutscene::play);
    t.op("Stop", &Cutscene::stop);
});
}  // namespace

void Cutscene::onStart() {
    if (playOnStart) {
        play();
    }
}

void Cutscene::onEnable() {
    // Disabling leaves playing_ set, so a cutscene interrupted midway takes the controls again
    // here.
    holdControls(playing_);
}

void Cutscene::onDisable() {
    holdControls(false);
}

void Cutscene::play() {
    playing_ = true;
    elapsed_ = 0.0f;
    ++playCount_;
    holdControls(isActiveAndEnabled());
    world().log().info("cutscene '" + gameObject().name() + "' playing");
}

void Cutscene::stop() {
    playing_ = false;
    holdControls(false);
}

void Cutscene::onUpdate() {
    if (!playing_) {
        return;
    }
    elapsed_ += world().time().deltaTime;
    if (elapsed_ >= lengthSeconds) {
        // Settled before the event fires, so a listener may call play() again without its new run
        // being undone.
        playing_ = false;
        holdControls(false);
        onFinished.fire();
    }
}

void Cutscene::holdControls(bool hold) {
    // Replaying a running cutscene asks for a hold it already has; returning here avoids a second
    // take.
    if (hold == holdingControls_) {
        return;
    }
    holdingControls_ = hold;
    if (hold) {
        world().service<shooter::ShooterInput>().takeControls();
    } else if (auto* input = world().findService<shooter::ShooterInput>()) {
        input->giveBackControls();
    }
}

}  // namespace cutscene
