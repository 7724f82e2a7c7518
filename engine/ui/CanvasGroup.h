#pragma once

#include "engine/core/Component.h"

namespace engine {

class GameObject;

/// Fades and locks a part of the user interface: everything on its object and below it.
/// Scene fields: "alpha" (0 to 1, multiplied down through nested groups), "interactable"
/// (false: no Button on this object or below can be pressed). A disabled group has no effect.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;

    /// False when an enabled group on `object` or one of its ancestors is not interactable.
    static bool allowsInteraction(const GameObject& object);
    /// The product of the alphas (each clamped to [0, 1]) of the enabled groups on `object` and
    /// its ancestors; 1 without any.
    static float effectiveAlpha(const GameObject& object);
};

}  // namespace engine
