#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class World;

/// A half-line in world space: `origin` and a unit `direction`.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{kForward};

    /// The point `distance` metres along the ray.
    Vec3 at(float distance) const { return origin + direction * distance; }
};

/// A pinhole camera looking along its object's forward axis (+Z), +Y up, +X to the right of the
/// picture. Scene field: "fieldOfView" (the vertical angle of view, degrees). The main camera
/// is the first active and enabled camera on an object tagged "MainCamera".
class Camera : public Component {
  public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView = 60.0f;

    /// The main camera, or nullptr when no active and enabled camera carries the tag.
    static Camera* main(const World& world);

    /// The ray from the camera's position through the screen point `pixel`, with (0, 0) at the
    /// bottom left of a screen of `screenSizePixels`; the centre gives the forward axis. The
    /// screen's aspect ratio widens the horizontal angle of view.
    Ray screenPointToRay(Vec2 pixel, Vec2 screenSizePixels) const;
    /// The same on the screen where touches land (Input::screenSize).
    Ray screenPointToRay(Vec2 pixel) const;
    /// Where `worldPoint` shows on a screen of `screenSizePixels`, the inverse of
    /// screenPointToRay; none for a point level with or behind the camera. A point outside the
    /// angle of view gives a pixel off the screen.
    std::optional<Vec2> worldToScreenPoint(Vec3 worldPoint, Vec2 screenSizePixels) const;
};

}  // namespace engine
