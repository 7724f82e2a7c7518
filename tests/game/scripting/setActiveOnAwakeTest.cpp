/*
 * One frame after setActiveOnAwake is added, the object's active state must equal the field: false
 * hides it, true leaves it as it was.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/setActiveOnAwake.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(setActiveOnAwake, FalseHidesTheObjectBeforeItsFirstFrameTrueChangesNothing) {
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        test::TestWorld w;
        auto& object = w.object("hint");
        object.addComponent<setActiveOnAwake>().active = active;
        w.frame();
        EXPECT_EQ(object.activeSelf(), active);
    }
}

}  // namespace
