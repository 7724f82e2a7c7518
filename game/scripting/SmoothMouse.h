#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

/// Which rotations SmoothMouse drives.
enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

namespace engine {
template <>
struct EnumNames<RotationAxes> {
    static constexpr std::pair<const char*, RotationAxes> values[] = {
        {"MouseXAndY", RotationAxes::MouseXAndY},
        {"MouseX", RotationAxes::MouseX},
        {"MouseY", RotationAxes::MouseY}};
};
}  // namespace engine

/// A smoothed look rotation from the pointer axes. Every frame the raw turn ("Mouse X" ×
/// `sensitivityX`) and tilt ("Mouse Y" × `sensitivityY`) angles accumulate without limit; the
/// recent raw angles are averaged (a buffer bounded by `frameCounter`: with the default 20 it
/// holds the 19 newest), the averages wrapped and clamped with ClampAngle to the limits, and the
/// local rotation becomes the start rotation × the turn about the up axis × the tilt about the
/// left axis. `axes` picks both rotations, the turn only, or the tilt only (any other value).
///
/// A `frameCounter` of 1 or less would empty the buffer every frame and leave nothing to
/// average: the newest sample is always kept.
class SmoothMouse : public engine::Component {
  public:
    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivityX = 15.0f;
    float sensitivityY = 15.0f;
    float minimumX = -360.0f;
    float maximumX = 360.0f;
    float minimumY = -60.0f;
    float maximumY = 60.0f;

  private:
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    std::vector<float> rotArrayX;
    float rotAverageX = 0.0f;
    std::vector<float> rotArrayY;
    float rotAverageY = 0.0f;

  public:
    float frameCounter = 20.0f;

  private:
    engine::Quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};

  public:
    void onStart() override;
    void onUpdate() override;

    /// The remainder of `angle` divided by 360 (with the sign of `angle`), clamped to [`min`,
    /// `max`] (the lower bound wins when they cross).
    static float ClampAngle(float angle, float min, float max);

  private:
    /// Adds this frame's input to one angle and returns its smoothed, clamped average.
    float smoothed(float& raw, std::vector<float>& samples, engine::InputId axis, float sensitivity,
                   float min, float max);

    engine::InputId mouseX_;
    engine::InputId mouseY_;
};
