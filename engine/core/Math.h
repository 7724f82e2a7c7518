#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

/// An RGBA colour, each channel from 0 to 1.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    friend bool operator==(const Color&, const Color&) = default;
};

/// The engine's axes: +Y is up and +Z is forward, so an unrotated object looks along +Z.
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

/// The rotation that turns +Z onto `forward` with +Y kept as close to `up` as possible.
/// A zero or vertical `forward` has no heading: the identity is returned for a zero vector and a
/// rotation about the world X axis for a vertical one.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);

/// Rotation from Euler angles in degrees (applied Z, then X, then Y, as editors show them).
Quat fromEulerDegrees(Vec3 degrees);
Vec3 toEulerDegrees(Quat rotation);

/// Spherical interpolation; `t` is clamped to [0, 1].
Quat slerpClamped(Quat from, Quat to, float t);

/// Linear interpolation; `t` is clamped to [0, 1].
inline float lerpClamped(float a, float b, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}

}  // namespace engine
