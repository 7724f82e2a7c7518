/*
 * Checks which markers the HUD canvas draws, where they land on the screen, and when a marker runs
 * its show and hide hooks. The Canvas fixture sets up a screen and a tagged main camera, and its
 * helpers add labelled markers and read back the drawn list. Most steps follow one path: add
 * markers, run a frame so that they start, then compare the list with positions worked out from
 * the camera's view. The hook test stands apart from the fixture and uses a marker subclass that
 * counts calls.
 */
#include "plugins/hud/HudMarker.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "plugins/hud/HudCanvas.h"
#include "tests/support/TestWorld.h"

namespace {

/// Counts the hooks a game's marker gets.
class ProbeMarker : public hud::HudMarker {
  public:
    int shownCalls = 0;
    int hiddenCalls = 0;

  protected:
    void onShown() override { ++shownCalls; }
    void onHidden() override { ++hiddenCalls; }
};

// Binds the names that the hook test passes to callOperation; without them it could not reach show
// and hide by name on this type.
const engine::Registration<ProbeMarker> registration("ProbeMarker", [](auto& t) {
    t.op("show", &ProbeMarker::show);
    t.op("hide", &ProbeMarker::hide);
});

// An 800 x 600 screen seen by a camera at the origin looking along +Z with a 90-degree view, so
// a point at depth d is on screen while |x| <= d * 4/3 and |y| <= d.
struct Canvas : ::testing::Test {
    Canvas() {
        w.world.service<engine::Input>().setScreenSize({800, 600});
        auto& eye = w.object("MainCamera");
        eye.setTag(engine::Camera::kMainCameraTag);
        eye.addComponent<engine::Camera>().fieldOfView = 90.0f;
    }

    // Puts the marker on an object of its own, named by the label. showOnStart is set before the
    // marker's first frame, which is when it takes effect, so tests run a frame after adding their
    // markers.
    hud::HudMarker& marker(const std::string& label, engine::Vec3 at, bool showOnStart = true) {
        auto& object = w.object(label);
        object.transform().setPosition(at);
        auto& m = object.addComponent<hud::HudMarker>();
        m.label = label;
        m.showOnStart = showOnStart;
        return m;
    }

    // The list reflects the state at the time of the call: tests change a marker or the camera's
    // tag and call this again without a frame in between.
    std::vector<hud::DrawnMarker> drawn() { return w.world.service<hud::HudCanvas>().drawn(); }

    test::TestWorld w;
};

TEST_F(Canvas, DrawsShownMarkersWhereTheirPointFallsOnTheScreen) {
    marker("Centre", {0, 0, 10});
    marker("Up right", {5, 5, 10});
    w.frame();
    const auto markers = drawn();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].label, "Centre");
    EXPECT_TRUE(markers[0].onScreen);
    EXPECT_NEAR(markers[0].screenPosition.x, 400.0f, 1e-3f);
    EXPECT_NEAR(markers[0].screenPosition.y, 300.0f, 1e-3f);
    EXPECT_NEAR(markers[0].distance, 10.0f, 1e-4f);
    // x: 5 / (10 * 4/3) of the half width right of the centre; y: half the half height up.
    EXPECT_NEAR(markers[1].screenPosition.x, 400.0f + 400.0f * 0.375f, 1e-2f);
    // Screen y grows upwards from the bottom edge: 5 / 10 of the 300-pixel half height is 150, and
    // 300 + 150 = 450.
    EXPECT_NEAR(markers[1].screenPosition.y, 450.0f, 1e-2f);
}

TEST_F(Canvas, ScreenPositionsAreTheInverseOfTheCamerasRays) {
    auto& eye = *w.world.find("MainCamera");
    eye.transform().setPosition({3, 12, -30});
    eye.transform().setRotation(engine::fromEulerDegrees({45, 20, 0}));
    auto& m = marker("Key", {-6, 0, -8});
    w.frame();
    const auto markers = drawn();
    ASSERT_EQ(markers.size(), 1u);
    ASSERT_TRUE(markers[0].onScreen);
    const engine::Ray ray =
        eye.getComponent<engine::Camera>()->screenPointToRay(markers[0].screenPosition);
    // The dot product gives the distance along the ray to the point nearest the anchor, which
    // takes a direction of unit length. If that point coincides with the anchor, the ray through
    // the drawn position passes through it, so projecting and unprojecting agree even for a moved
    // and tilted camera.
    const float along = glm::dot(m.anchor() - ray.origin, ray.direction);
    EXPECT_LT(glm::length(ray.at(along) - m.anchor()), 1e-3f);
}

TEST_F(Canvas, PinsMarkersOffTheScreenToItsEdgeTowardsTheirPoint) {
    struct Case {
        const char* name;
        engine::Vec3 at;
        engine::Vec2 pinned;
    };
    // At depth 10 the view reaches 13.3 to each side, so x = 100 lies 7.5 half widths out and is
    // pinned at 800 with its height kept. A point behind the camera keeps its side, left here. One
    // straight behind has no side to go to and is expected at the middle of the bottom edge.
    const Case cases[] = {
        {"far right", {100, 0, 10}, {800, 300}},
        {"far above", {0, 50, 10}, {400, 600}},
        {"behind, to the left", {-3, 0, -10}, {0, 300}},
        {"straight behind", {0, 0, -10}, {400, 0}},
    };
    for (const Case& c : cases) {
        marker(c.name, c.at);
    }
    w.frame();
    const auto markers = drawn();
    ASSERT_EQ(markers.size(), std::size(cases));
    // Pairs results with cases by index, so markers have to be drawn in the order they were added.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(markers[i].onScreen);
        EXPECT_NEAR(markers[i].screenPosition.x, cases[i].pinned.x, 1e-2f);
        EXPECT_NEAR(markers[i].screenPosition.y, cases[i].pinned.y, 1e-2f);
    }
}

TEST_F(Canvas, DrawsOnlyShownMarkersOnActiveObjectsThatStillExist) {
    // The five markers share one point in plain view, so only their state can decide which are
    // drawn.
    marker("Hidden from the start", {0, 0, 10}, false);
    auto& later = marker("Hidden later", {0, 0, 10});
    auto& inactive = marker("On an inactive object", {0, 0, 10});
    auto& destroyed = marker("Destroyed", {0, 0, 10});
    marker("Shown", {0, 0, 10});
    w.frame();
    // Comes after the frame that starts the marker, so this tests hiding a shown marker and not
    // the showOnStart setting.
    later.hide();
    inactive.gameObject().setActive(false);
    w.world.destroy(destroyed.gameObject());
    w.frame();
    const auto markers = drawn();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].label, "Shown");

    later.show();
    EXPECT_EQ(drawn().size(), 2u);
}

TEST_F(Canvas, NothingIsDrawnWithoutAMainCamera) {
    marker("Key", {0, 0, 10});
    w.frame();
    // The camera itself stays in the world and enabled; losing the tag is enough to leave the
    // canvas without a main camera.
    w.world.find("MainCamera")->setTag("Untagged");
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Canvas, MarkersFollowTheirTargetRaisedByTheirOffset) {
    auto& m = marker("Door", {0, 0, 10});
    auto& door = w.object("door");
    door.transform().setPosition({2, 0, 20});
    m.target = engine::ObjectRef(&door);
    m.heightOffset = 1.5f;
    // The offset is added to the target's height: 0 + 1.5, while x and z are the door's own.
    EXPECT_EQ(m.anchor(), engine::Vec3(2, 1.5f, 20));
    w.world.destroy(door);
    w.frame();
    // The offset still applies to the fallback: the marker's own (0, 0, 10) becomes (0, 1.5, 10).
    EXPECT_EQ(m.anchor(), engine::Vec3(0, 1.5f, 10)) << "its own object once the target is gone";
}

TEST(HudMarker, EveryShowAndHideRunsItsHookAfterThePackagesWork) {
    test::TestWorld w;
    auto& object = w.object("marker");
    auto& m = object.addComponent<ProbeMarker>();
    m.showOnStart = false;
    w.frame();
    EXPECT_FALSE(m.isShown());
    // Starting hidden goes through the same hook as a later hide, so a game's onHidden must cope
    // with a marker that was never shown. The count therefore begins at 1, and the hide() below
    // makes it 2.
    EXPECT_EQ(m.hiddenCalls, 1) << "the start-up hide of a marker not shown from the start";

    // By name, as scene events and other components call them.
    w.world.callOperation(m, "show", engine::Value{});
    w.world.callOperation(m, "show", engine::Value{});
    EXPECT_TRUE(m.isShown());
    EXPECT_EQ(m.shownCalls, 2) << "showing a shown marker runs the hook again";
    m.hide();
    EXPECT_FALSE(m.isShown());
    EXPECT_EQ(m.hiddenCalls, 2);
}

}  // namespace
