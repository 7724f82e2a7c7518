#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "engine/input/Press.h"

/// An object in the level that works as a button: pressing it (the engine's press notification,
/// as OnTouchDown sends it) fires `OnButtonPress`.
class TouchButton : public engine::Component, public engine::PressReceiver {
  public:
    engine::SceneEvent OnButtonPress;

    void onPressed() override { OnButtonPress.fire(); }
};
