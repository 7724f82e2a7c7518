#pragma once

#include "engine/core/Component.h"

/// Gives its own object a lifetime: when it first becomes active, the object is destroyed
/// `disabletime` seconds later, even if it has been deactivated by then.
class SelfDisable : public engine::Component {
  public:
    float disabletime = 10.0f;

    void onStart() override;

    /// Deactivates its own object.
    void DisableSelf();
};
