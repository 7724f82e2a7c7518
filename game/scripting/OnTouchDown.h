#pragma once

#include "engine/core/Component.h"

/// Turns touches of a second or later finger into presses: every frame, each touch after the
/// first (index 1 and up) that began in this frame casts a ray from the main camera through its
/// screen point, up to 1000 metres, against the colliders on the layers of `layerMask` (a bit per
/// layer; -1 is every layer); trigger volumes let the ray through, so an objective's volume never
/// hides a button behind it. A hit writes the name of the hit collider's object to the log and
/// sends the press notification to the object of the hit's transform (its rigid body's object,
/// else the collider's own). The first finger is left to the on-screen controls. Without a main
/// camera nothing is pressed.
class OnTouchDown : public engine::Component {
  public:
    int layerMask = 0;

    void onUpdate() override;
};
