#pragma once

#include "engine/core/Component.h"
#include "engine/core/Value.h"
#include "plugins/shooter/PlayerAim.h"

/// Sits on the player and carries `flashLight` on a bone: every frame the light is put under
/// `HandBonePosition` while the character aims and under `headBonePosition` otherwise, keeping
/// its local pose, so it snaps onto the bone with the same offset each time. Aiming is read from
/// the character's PlayerAim, taken when the component first becomes active.
///
/// Nothing moves while the light, the bone it needs or the PlayerAim is missing; nor when the
/// bone is the light itself or lies inside it, which would close a loop in the hierarchy.
class FlashLightScript : public engine::Component {
  public:
    engine::ObjectRef flashLight;
    engine::Ref<shooter::PlayerAim> meleeInputScript;
    engine::ObjectRef headBonePosition;
    engine::ObjectRef HandBonePosition;

    void onStart() override;
    void onUpdate() override;

    /// Writes "ITS TRUE" to the log while the character aims.
    void makeChild();
};
