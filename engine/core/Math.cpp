/*
 * Converts between directions, Euler angles and quaternions, and blends rotations; the quaternions
 * it returns are unit length.
 */
#include "engine/core/Math.h"

#include <cmath>

#include <glm/gtx/euler_angles.hpp>

namespace engine {

Quat lookRotation(Vec3 forward, Vec3 up) {
    const float length = glm::length(forward);
    if (length < 1e-6f) {
        return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec3 f = forward / length;
    Vec3 right = glm::cross(up, f);
    // With the default up, a vertical forward makes this cross product zero, and normalizing that
    // would give NaN, hence the fallback axis.
    if (glm::length(right) < 1e-6f) {
        right = kRight;
    }
    right = glm::normalize(right);
    const Vec3 realUp = glm::cross(f, right);
    glm::mat3 basis;
    basis[0] = right;
    basis[1] = realUp;
    basis[2] = f;
    return glm::normalize(glm::quat_cast(basis));
}

Quat fromEulerDegrees(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    // Y * X * Z: roll first, then pitch, then heading.
    return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

Vec3 toEulerDegrees(Quat rotation) {
    float y = 0.0f, x = 0.0f, z = 0.0f;
    // Extracted in the order fromEulerDegrees composes, so the angles may differ from those put in
    // but describe the same rotation.
    glm::extractEulerAngleYXZ(glm::mat4_cast(rotation), y, x, z);
    return glm::degrees(Vec3{x, y, z});
}

Quat slerpClamped(Quat from, Quat to, float t) {
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return glm::normalize(glm::slerp(from, to, t));
}

}  // namespace engine
