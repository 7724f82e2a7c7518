/*
 * Checks the debug-draw service in a stepped test world. Draw calls queue shapes, the frame step
 * hands that frame's queue to the registered listeners, and the next frame starts with an empty
 * one. Listeners here either copy what they get into Frame records or ignore it, so a test can
 * look at past frames or at the shapes still pending.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/debug/DebugDraw.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::DebugShape;
using engine::Vec3;

constexpr engine::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

struct Frame {
    std::uint64_t number = 0;
    std::vector<DebugShape> shapes;
};

TEST(DebugDraw, EachFrameGoesToEveryListenerOnceThenIsDropped) {
    test::TestWorld w;
    auto& draw = w.world.service<engine::DebugDraw>();
    std::vector<Frame> first, second;
    // The returned listener keeps a reference to `into`, so the vector must outlive the
    // registration. It copies the shapes, since a span owns nothing and the test reads them after
    // the frame.
    auto record = [](std::vector<Frame>& into) {
        return [&into](std::uint64_t frame, std::span<const DebugShape> shapes) {
            into.push_back({frame, {shapes.begin(), shapes.end()}});
        };
    };
    const auto a = draw.listen(record(first));
    const auto b = draw.listen(record(second));
    draw.sphere({1.0f, 2.0f, 3.0f}, 4.0f, kRed);
    draw.line({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, kRed);
    w.frame();
    w.frame();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].shapes.size(), 2u);
    EXPECT_EQ(first[0].shapes[0].kind, DebugShape::Kind::Sphere);
    EXPECT_EQ(first[0].shapes[0].radius, 4.0f);
    EXPECT_TRUE(first[1].shapes.empty()) << "shapes last one frame";
    // Compared with each other, so the test does not depend on where the numbering starts.
    EXPECT_EQ(first[1].number, first[0].number + 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].shapes, first[0].shapes);

    draw.unlisten(a);
    w.frame();
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 3u);
    draw.unlisten(b);
    EXPECT_FALSE(draw.listening());
}

TEST(DebugDraw, NothingIsKeptWhileNobodyListens) {
    test::TestWorld w;
    auto& draw = w.world.service<engine::DebugDraw>();
    draw.sphere({0.0f, 0.0f, 0.0f}, 1.0f, kRed);
    draw.coneEdges({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 30.0f, 2.0f, kRed);
    EXPECT_TRUE(draw.frameShapes().empty());
}

TEST(DebugDraw, ConeEdgesTurnTheDirectionBothWaysAboutUpToTheGivenLength) {
    test::TestWorld w;
    auto& draw = w.world.service<engine::DebugDraw>();
    draw.listen([](std::uint64_t, std::span<const DebugShape>) {});
    const Vec3 apex{1.0f, 1.5f, 0.0f};
    // The direction is 3 long but the edges must be 2 long, so only its heading counts.
    draw.coneEdges(apex, {0.0f, 0.0f, 3.0f}, 90.0f, 2.0f, kRed);
    draw.coneEdges(apex, {0.0f, 0.0f, 0.0f}, 90.0f, 2.0f, kRed);
    const auto shapes = draw.frameShapes();
    ASSERT_EQ(shapes.size(), 2u) << "a cone without a direction has no edges";
    for (const DebugShape& edge : shapes) {
        EXPECT_EQ(edge.from, apex);
        EXPECT_NEAR(glm::distance(edge.from, edge.to), 2.0f, 1e-5f);
        EXPECT_NEAR(edge.to.z, 0.0f, 1e-5f) << "a right angle from +Z";
    }
    // With the apex at x = 1 the ends lie at x = 3 and x = -1, which add up to 2; both on one side
    // would give 6 or -2.
    EXPECT_NEAR(shapes[0].to.x + shapes[1].to.x, 2.0f * apex.x, 1e-5f) << "one to each side";
}

}  // namespace
