#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace engine {

class World;

/// A button. Scene fields: "interactable", "onClick" (the scene event a press fires).
///
/// A press goes through only when the button is pressable: the component enabled, its object
/// active in the hierarchy, `interactable` set, and no CanvasGroup on it or above it switched to
/// not interactable. A group's alpha does not block presses (an invisible button still takes
/// them), but activeButtons leaves such buttons out, as a player cannot see them.
class Button : public Component {
  public:
    bool interactable = true;
    SceneEvent onClick;

    bool pressable() const;
    /// Fires onClick when pressable; returns whether it did. Also the operation "Press" of scene
    /// events.
    bool press();
};

namespace ui {

/// The first button in creation order, enabled and on an object active in the hierarchy, whose
/// object is called `objectName`; nullptr when there is none.
Button* findButton(const World& world, std::string_view objectName);
/// Presses the button findButton gives; false when there is none or it is not pressable.
bool pressButton(const World& world, std::string_view objectName);
/// The buttons a player could press now: pressable, and not faded out (the alpha of their
/// canvas groups above 0), in creation order.
std::vector<Button*> activeButtons(const World& world);

}  // namespace ui

}  // namespace engine
