/*
 * Checks how a camera turns screen pixels into world rays and back, and which camera counts as the
 * main one. Each test builds its own TestWorld, adds cameras through addCamera and, where
 * directions matter, compares them as angles or differences within a tolerance. Pixels are counted
 * from the bottom left, so a larger y is higher on the screen.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

namespace {

// The default tag is the one Camera::main looks for; a camera with another tag, such as
// "Untagged", is passed over. The camera lives in the world w, so the reference must not outlive
// it.
engine::Camera& addCamera(test::TestWorld& w, const char* tag = "MainCamera") {
    auto& object = w.object("Camera");
    object.setTag(tag);
    return object.addComponent<engine::Camera>();
}

// The clamp matters for nearly equal directions: rounding can push the dot product slightly above
// 1, where acos gives NaN and the comparison would fail. Neither vector may be zero, as it could
// not be normalized.
float degreesBetween(engine::Vec3 a, engine::Vec3 b) {
    return glm::degrees(
        std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(Camera, TheScreenCentreLooksAlongTheCamerasForward) {
    test::TestWorld w;
    auto& camera = addCamera(w);
    camera.transform().setPosition({1, 2, 3});
    camera.transform().setRotation(engine::fromEulerDegrees({20, 135, 0}));
    const engine::Ray ray = camera.screenPointToRay({400, 300}, {800, 600});
    EXPECT_EQ(ray.origin, engine::Vec3(1, 2, 3));
    EXPECT_LT(degreesBetween(ray.direction, camera.transform().forward()), 1e-3f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-6f);
}

TEST(Camera, TheScreenEdgesAreHalfTheAngleOfViewAway) {
    test::TestWorld w;
    auto& camera = addCamera(w);
    // This is the vertical angle, so the top and bottom edges are 60 / 2 = 30 degrees from the
    // centre.
    camera.fieldOfView = 60.0f;
    const engine::Vec2 screen{1600, 900};
    const engine::Vec3 top = camera.screenPointToRay({800, 900}, screen).direction;
    const engine::Vec3 bottom = camera.screenPointToRay({800, 0}, screen).direction;
    const engine::Vec3 right = camera.screenPointToRay({1600, 450}, screen).direction;
    EXPECT_NEAR(degreesBetween(top, engine::kForward), 30.0f, 1e-3f);
    EXPECT_GT(top.y, 0.0f) << "the top of the screen is up";
    EXPECT_LT(bottom.y, 0.0f);
    EXPECT_GT(right.x, 0.0f) << "the right of the screen is the camera's right";
    // The aspect ratio scales the tangent, not the angle: tan(30 degrees) * 1600 / 900 is about
    // 1.026, which gives about 45.7 degrees and not 53.3.
    const float horizontalHalf =
        glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 1600.0f / 900.0f));
    EXPECT_NEAR(degreesBetween(right, engine::kForward), horizontalHalf, 1e-3f);
}

TEST(Camera, OneArgumentRaysUseTheInputScreen) {
    test::TestWorld w;
    auto& camera = addCamera(w);
    w.world.service<engine::Input>().setScreenSize({640, 480});
    const engine::Vec3 a = camera.screenPointToRay({100, 50}).direction;
    const engine::Vec3 b = camera.screenPointToRay({100, 50}, {640, 480}).direction;
    EXPECT_LT(glm::length(a - b), 1e-6f);
}

TEST(Camera, TheMainCameraIsTheFirstActiveEnabledOneWithTheTag) {
    test::TestWorld w;
    EXPECT_EQ(engine::Camera::main(w.world), nullptr);
    addCamera(w, "Untagged");
    auto& disabled = addCamera(w);
    auto& main = addCamera(w);
    // It was added before main and has the same tag, so a lookup that ignored the enabled flag
    // would return it.
    disabled.setEnabled(false);
    EXPECT_EQ(engine::Camera::main(w.world), &main);
    main.gameObject().setActive(false);
    EXPECT_EQ(engine::Camera::main(w.world), nullptr);
}

}  // namespace

TEST(Camera, WorldToScreenPointIsTheInverseOfTheScreenRay) {
    test::TestWorld w;
    auto& camera = addCamera(w);
    camera.transform().setPosition({0, 12, -30});
    camera.transform().setRotation(engine::fromEulerDegrees({45, 20, 0}));
    const engine::Vec2 screen{1920, 1080};
    // The last pixel lies left of the screen: points outside the view still get coordinates.
    for (const engine::Vec2 pixel : {engine::Vec2{960, 540}, engine::Vec2{10, 1070},
                                     engine::Vec2{1900, 30}, engine::Vec2{-200, 500}}) {
        const engine::Vec3 point = camera.screenPointToRay(pixel, screen).at(17.0f);
        const auto back = camera.worldToScreenPoint(point, screen);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->x, pixel.x, 1e-2f);
        EXPECT_NEAR(back->y, pixel.y, 1e-2f);
    }
    // A point behind the camera, or exactly at it, has no place on the screen, so the result is
    // empty.
    const engine::Vec3 behind = camera.transform().position() - camera.transform().forward();
    EXPECT_FALSE(camera.worldToScreenPoint(behind, screen).has_value());
    EXPECT_FALSE(camera.worldToScreenPoint(camera.transform().position(), screen).has_value());
}
