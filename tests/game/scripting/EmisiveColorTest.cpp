/*
 * Checks that the emission colour is a random colour divided by the time since the start, alpha
 * included. The colour is therefore over-bright in the first second and fades after it. The tests
 * read it back through the material library, through a renderer that shares the material, and from
 * the component's own material.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/Renderer.h"
#include "game/scripting/EmisiveColor.h"
#include "tests/support/TestWorld.h"

namespace {

struct EmisiveColorTest : ::testing::Test {
    EmisiveColorTest() {
        engine::Material sign;
        sign.name = "NeonSign";
        // The material is defined before the component that names it is added, so the name already
        // leads to a library entry when the component first runs.
        w.world.service<engine::MaterialLibrary>().define(sign);
        w.object("flicker").addComponent<EmisiveColor>().mat.name = "NeonSign";
    }
    engine::Color emission() {
        // The fallback of -1 in every channel cannot come from dividing a colour by a positive
        // time, so it shows plainly that no emission has been set.
        return w.world.service<engine::MaterialLibrary>()
            .find("NeonSign")
            ->getColor("_EmissionColor", engine::Color{-1, -1, -1, -1});
    }
    static float largest(engine::Color c) { return std::max({c.r, c.g, c.b}); }

    test::TestWorld w;
};

TEST_F(EmisiveColorTest, TheFirstSecondIsBrighterThanTheRandomColourItself) {
    bool sawChange = false;
    engine::Color last{};
    for (;;) {
        w.frame();
        const double t = w.world.time().timeSinceStart;
        // Time is added up frame by frame, so the frame meant to end at 1 may fall just short of
        // it. The small margin ends the loop there, before alpha drops to 1 and the check for more
        // than 1 fails.
        if (t >= 1.0 - 1e-6) {
            break;
        }
        const engine::Color c = emission();
        SCOPED_TRACE(t);
        EXPECT_NEAR(c.a, 1.0 / t, 1e-3 / t) << "alpha is 1 divided by the time";
        EXPECT_GT(c.a, 1.0f);
        // Value is at least 0.5 and saturation full, so the largest channel is the value.
        EXPECT_GE(largest(c) * t, 0.5 - 1e-4);
        EXPECT_LE(largest(c) * t, 1.0 + 1e-4);
        // A value of at least 0.5 divided by less than half a second is above 1: at 0.4 s it is at
        // least 1.25.
        if (t < 0.5) {
            EXPECT_GT(largest(c), 1.0f);
        }
        sawChange = sawChange || !(c == last);
        last = c;
    }
    EXPECT_TRUE(sawChange);
}

TEST_F(EmisiveColorTest, AfterTenSecondsTheColourIsATenthOfTheRandomColour) {
    w.run(10.0);
    EXPECT_NEAR(emission().a, 0.1f, 1e-3f);
    EXPECT_LE(largest(emission()), 0.1f + 1e-3f);
}

TEST_F(EmisiveColorTest, AGameFrozenFromItsFirstFrameLeavesTheColourFinite) {
    // With a time scale of 0 the time since the start stays at zero over all five frames, so a
    // division would not give a finite colour.
    w.world.setTimeScale(0.0f);
    w.frames(5);
    EXPECT_EQ(emission(), (engine::Color{-1, -1, -1, -1})) << "nothing to divide by yet";
    w.world.setTimeScale(1.0f);
    w.frame();
    // The first frame that moves time makes it 1/60 s, and 1 divided by that is 60.
    EXPECT_NEAR(emission().a, 60.0f, 1e-2f);
}

TEST_F(EmisiveColorTest, RenderersNamingTheMaterialSeeTheEmission) {
    auto& renderer = w.object("sign").addComponent<engine::Renderer>();
    renderer.setSharedMaterials({w.world.service<engine::MaterialLibrary>().find("NeonSign")});
    w.run(2.0);
    EXPECT_NEAR(renderer.sharedMaterial()->getColor("_EmissionColor").a, 0.5f, 1e-2f);
}

// The component's own `mat` is the material the emission is set on, whether or not renderers
// share it by name.
TEST(EmisiveColorMaterial, TheComponentsOwnMaterialCarriesTheEmission) {
    for (const char* name : {"", "SharedGlow"}) {
        SCOPED_TRACE(name);
        test::TestWorld w;
        auto& glow = w.object("glow").addComponent<EmisiveColor>();
        glow.mat.name = name;
        w.run(2.0);
        EXPECT_NEAR(glow.mat.getColor("_EmissionColor").a, 0.5f, 1e-2f);
        if (*name != '\0') {
            EXPECT_EQ(
                w.world.service<engine::MaterialLibrary>().find(name)->getColor("_EmissionColor"),
                glow.mat.getColor("_EmissionColor"));
        }
    }
}

}  // namespace
