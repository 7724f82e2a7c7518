#pragma once

#include "engine/core/Component.h"

/// When it first becomes active, gives its own object the active state `active`: false hides
/// the object before its first frame, true changes nothing.
class setActiveOnAwake : public engine::Component {
  public:
    bool active = false;

    void onStart() override;
};
