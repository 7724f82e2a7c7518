/*
 * Moves a light between two bones according to whether the character is aiming. The aiming state
 * is polled each frame rather than signalled, so a change of bone shows on the next update.
 */
#include "game/scripting/FlashLightScript.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<FlashLightScript> registration("FlashLightScript", [](auto& t) {
    t.field("flashLight", &FlashLightScript::flashLight);
    t.field("meleeInputScript", &FlashLightScript::meleeInputScript);
    t.field("headBonePosition", &FlashLightScript::headBonePosition);
    t.field("HandBonePosition", &FlashLightScript::HandBonePosition);
    t.op("makeChild", &FlashLightScript::makeChild);
});
}  // namespace

void FlashLightScript::onStart() {
    // Replaces whatever the scene assigned to this field with the component found on this object.
    meleeInputScript = getComponent<shooter::PlayerAim>();
}

void FlashLightScript::onUpdate() {
    const shooter::PlayerAim* input = meleeInputScript.get();
    engine::GameObject* light = flashLight.get();
    if (!input || !light) {
        return;
    }
    engine::GameObject* bone = (input->isAiming() ? HandBonePosition : headBonePosition).get();
    // Parenting the light under itself or its own descendant would make a cycle.
    if (!bone || bone->transform().isSelfOrDescendantOf(light->transform())) {
        return;
    }
    // Passing false keeps the local pose instead of the world pose, which makes the light jump to
    // the bone.
    light->setParent(bone, false);
}

void FlashLightScript::makeChild() {
    if (const shooter::PlayerAim* input = meleeInputScript.get(); input && input->isAiming()) {
        world().log().info("ITS TRUE");
    }
}
