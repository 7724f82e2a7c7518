/*
 * Keeps a slider's value inside its range, whichever bound is larger, and fires its event only for
 * changes made through setValue.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

namespace engine {

namespace {
const engine::Registration<Slider> registration("Slider", [](auto& t) {
    t.field("minValue", &Slider::minValue);
    t.field("maxValue", &Slider::maxValue);
    t.field("value", &Slider::value);
    t.field("onValueChanged", &Slider::onValueChanged);
    t.op("SetValue", &Slider::setValue);
});
}  // namespace

void Slider::onCreate() {
    // Assigned directly, so correcting an out-of-range starting value does not fire
    // onValueChanged.
    value = clamped(value);
}

float Slider::clamped(float newValue) const {
    return std::clamp(newValue, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void Slider::setValue(float newValue) {
    const float next = clamped(newValue);
    if (next == value) {
        return;
    }
    value = next;
    onValueChanged.fire();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) {
        return 0.0f;
    }
    // In a reversed range the signs cancel: from 10 to 0, a value of 8 gives -2 / -10 = 0.2.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

}  // namespace engine
