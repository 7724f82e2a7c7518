/*
 * Counts a probe's renders at three moments of world time, 0.15, 0.25 and 5.25 seconds, which
 * together show that ReflectionUpdate finds the probe on its own object and renders it just once.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/ReflectionProbe.h"
#include "game/scripting/ReflectionUpdate.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(ReflectionUpdate, RendersTheProbeOnceAFifthOfASecondAfterStart) {
    test::TestWorld w;
    auto& object = w.object("probe");
    auto& probe = object.addComponent<engine::ReflectionProbe>();
    auto& update = object.addComponent<ReflectionUpdate>();
    w.run(0.15);
    EXPECT_EQ(probe.renderCount(), 0);
    w.run(0.1);
    EXPECT_EQ(probe.renderCount(), 1);
    EXPECT_EQ(update.reflectionProbe.get(), &probe);
    w.run(5.0);
    EXPECT_EQ(probe.renderCount(), 1);
}

}  // namespace
