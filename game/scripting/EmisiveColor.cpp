/*
 * Gives a material a new random emission colour each frame, dimmed by the age of the game. The
 * same colour goes to the component's own material and to the shared one acquired at start, if
 * there is one.
 */
#include "game/scripting/EmisiveColor.h"

#include <glm/gtx/color_space.hpp>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"

namespace {
const engine::Registration<EmisiveColor> registration("EmisiveColor", [](auto& t) {
    t.field("mat", &EmisiveColor::mat);
    t.op("changecolor", &EmisiveColor::changecolor);
});

constexpr const char* kEmission = "_EmissionColor";
constexpr float kMinValue = 0.5f;
constexpr float kMaxValue = 1.0f;
}  // namespace

void EmisiveColor::onStart() {
    if (!mat.name.empty()) {
        shared_ = world().service<engine::MaterialLibrary>().acquire(mat);
    }
}

void EmisiveColor::onUpdate() {
    engine::Random& random = world().random();
    const float hue = random.value();
    const float value = random.range(kMinValue, kMaxValue);
    const double age = world().time().timeSinceStart;
    // Guards the division below; the two random draws above have already been used up by then.
    if (age <= 0.0) {
        return;
    }
    const glm::vec3 rgb = glm::rgbColor(glm::vec3(hue * 360.0f, 1.0f, value));
    // At 0.5 seconds the scale is 2, at 4 seconds it is 0.25.
    const float scale = static_cast<float>(1.0 / age);
    const engine::Color emission{rgb.r * scale, rgb.g * scale, rgb.b * scale, scale};
    mat.setColor(kEmission, emission);
    if (shared_) {
        shared_->setColor(kEmission, emission);
    }
}
