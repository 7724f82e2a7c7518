/*
 * Turns pointer movement into a smoothed local rotation. Each axis keeps a running raw angle and a
 * buffer of its recent values; smoothed updates both and returns the clamped mean. onUpdate
 * combines the results with the rotation saved by onStart, which also resolves the input axes and
 * so must run first.
 */
#include "game/scripting/SmoothMouse.h"

#include <cmath>
#include <numeric>

#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"

namespace {
const engine::Registration<SmoothMouse> registration("SmoothMouse", [](auto& t) {
    t.field("axes", &SmoothMouse::axes);
    t.field("sensitivityX", &SmoothMouse::sensitivityX);
    t.field("sensitivityY", &SmoothMouse::sensitivityY);
    t.field("minimumX", &SmoothMouse::minimumX);
    t.field("maximumX", &SmoothMouse::maximumX);
    t.field("minimumY", &SmoothMouse::minimumY);
    t.field("maximumY", &SmoothMouse::maximumY);
    t.field("frameCounter", &SmoothMouse::frameCounter);
});

constexpr engine::Vec3 kLeft{-1.0f, 0.0f, 0.0f};
}  // namespace

float SmoothMouse::ClampAngle(float angle, float min, float max) {
    // For example 370 becomes 10 and -370 becomes -10; with limits of -60 and 60, 100 comes back
    // as 60.
    const float wrapped = std::fmod(angle, 360.0f);
    if (wrapped < min) {
        return min;
    }
    return wrapped > max ? max : wrapped;
}

void SmoothMouse::onStart() {
    if (auto* body = getComponent<engine::RigidBody>()) {
        // Keeps physics from turning the body while this component sets its rotation.
        body->freezeRotation = true;
    }
    // Each frame builds on this saved rotation, not on the current one, because the averaged
    // angles are totals and would otherwise pile up.
    originalRotation = transform().localRotation();
    auto& input = world().service<engine::Input>();
    mouseX_ = input.axisId("Mouse X");
    mouseY_ = input.axisId("Mouse Y");
}

float SmoothMouse::smoothed(float& raw, std::vector<float>& samples, engine::InputId axis,
                            float sensitivity, float min, float max) {
    // The limits apply to the mean and not to this total, so after overshooting a limit the input
    // must first bring the mean back inside before the view moves.
    raw += world().service<engine::Input>().getAxis(axis) * sensitivity;
    samples.push_back(raw);
    // With frameCounter 20, the 20th sample triggers the removal of the oldest and 19 remain. The
    // size check keeps one sample, so the mean never divides by zero.
    if (static_cast<float>(samples.size()) >= frameCounter && samples.size() > 1) {
        samples.erase(samples.begin());
    }
    const float mean =
        std::accumulate(samples.begin(), samples.end(), 0.0f) / static_cast<float>(samples.size());
    return ClampAngle(mean, min, max);
}

void SmoothMouse::onUpdate() {
    const auto turn = [](float degrees) {
        return glm::angleAxis(glm::radians(degrees), engine::kUp);
    };
    const auto tilt = [](float degrees) { return glm::angleAxis(glm::radians(degrees), kLeft); };
    switch (axes) {
        case RotationAxes::MouseXAndY:
            rotAverageY = 0.0f;
            rotAverageX = 0.0f;
            rotAverageY = smoothed(rotationY, rotArrayY, mouseY_, sensitivityY, minimumY, maximumY);
            rotAverageX = smoothed(rotationX, rotArrayX, mouseX_, sensitivityX, minimumX, maximumX);
            // The tilt comes last in the product, so it acts about the left axis as already
            // turned, and looking up or down adds no roll.
            transform().setLocalRotation(originalRotation * turn(rotAverageX) * tilt(rotAverageY));
            break;
        case RotationAxes::MouseX:
            rotAverageX = smoothed(rotationX, rotArrayX, mouseX_, sensitivityX, minimumX, maximumX);
            transform().setLocalRotation(originalRotation * turn(rotAverageX));
            break;
        default:
            rotAverageY = smoothed(rotationY, rotArrayY, mouseY_, sensitivityY, minimumY, maximumY);
            transform().setLocalRotation(originalRotation * tilt(rotAverageY));
            break;
    }
}
