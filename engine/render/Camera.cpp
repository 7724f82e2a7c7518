/*
 * Maps between screen pixels and world space with a pinhole model, and finds the main camera.
 * screenPointToRay scales a pixel to the range -1 to 1 and spreads it by the angle of view;
 * worldToScreenPoint runs the same steps backwards. The two stay inverses only while both use the
 * same tangent and aspect.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine {

namespace {
const engine::Registration<Camera> registration("Camera", [](auto& t) {
    t.field("fieldOfView", &Camera::fieldOfView);
});
}  // namespace

Camera* Camera::main(const World& world) {
    for (GameObject* object : world.findAllWithTag(kMainCameraTag)) {
        for (Camera* camera : object->getComponents<Camera>()) {
            if (camera->isActiveAndEnabled()) {
                return camera;
            }
        }
    }
    return nullptr;
}

Ray Camera::screenPointToRay(Vec2 pixel, Vec2 screenSizePixels) const {
    const Transform& t = transform();
    Ray ray;
    ray.origin = t.position();
    // A screen without area would divide by zero below, so the ray falls back to straight ahead.
    if (screenSizePixels.x <= 0.0f || screenSizePixels.y <= 0.0f) {
        ray.direction = t.forward();
        return ray;
    }
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float aspect = screenSizePixels.x / screenSizePixels.y;
    const Vec2 ndc = pixel / screenSizePixels * 2.0f - Vec2(1.0f);
    // At 60 degrees on 800 x 600, pixel (800, 300) has ndc (1, 0) and local about (0.77, 0, 1).
    const Vec3 local(ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1.0f);
    ray.direction = glm::normalize(t.rotation() * local);
    return ray;
}

std::optional<Vec2> Camera::worldToScreenPoint(Vec3 worldPoint, Vec2 screenSizePixels) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (worldPoint - t.position());
    // Refusing tiny and negative depths also keeps the divisions by local.z away from zero.
    if (local.z <= 1e-6f || screenSizePixels.x <= 0.0f || screenSizePixels.y <= 0.0f) {
        return std::nullopt;
    }
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float aspect = screenSizePixels.x / screenSizePixels.y;
    const Vec2 ndc(local.x / (local.z * tanHalf * aspect), local.y / (local.z * tanHalf));
    return (ndc + Vec2(1.0f)) * 0.5f * screenSizePixels;
}

Ray Camera::screenPointToRay(Vec2 pixel) const {
    return screenPointToRay(pixel, world().service<Input>().screenSize());
}

}  // namespace engine
