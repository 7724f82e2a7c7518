#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace engine {

/// A slider (a progress bar, a volume control). Scene fields: "minValue", "maxValue", "value",
/// "onValueChanged" (fired by setValue when the value changes).
///
/// The value is kept within [minValue, maxValue] (either way round) at creation and by
/// setValue; code that writes `value` directly takes care of the range itself.
class Slider : public Component {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    SceneEvent onValueChanged;

    /// Sets the value, clamped to the range; fires onValueChanged when it changes. Also the
    /// operation "SetValue" of scene events.
    void setValue(float newValue);
    /// `newValue` clamped to the range.
    float clamped(float newValue) const;
    /// Where the value lies in the range, from 0 to 1 (0 for an empty range).
    float normalizedValue() const;

    void onCreate() override;
};

}  // namespace engine
