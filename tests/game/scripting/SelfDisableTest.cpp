/*
 * Follows an object with SelfDisable through its lifetime and checks, through an ObjectRef that
 * turns false once the object is gone, that it is destroyed at the set time, or at ten seconds by
 * default.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/SelfDisable.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(SelfDisable, TheObjectIsDestroyedAfterItsLifetimeEvenWhenDeactivated) {
    for (bool disabledFirst : {false, true}) {
        SCOPED_TRACE(disabledFirst ? "DisableSelf first" : "left active");
        test::TestWorld w;
        auto& object = w.object("flare");
        auto& self = object.addComponent<SelfDisable>();
        self.disabletime = 4.0f;
        engine::ObjectRef handle(&object);
        w.frame();
        if (disabledFirst) {
            // Deactivating the object must not stop the countdown: with a lifetime of 4 it still
            // exists after 3.9 seconds and is gone 0.2 later.
            w.world.callOperation(self, "DisableSelf", {});
            EXPECT_FALSE(object.activeSelf());
        }
        w.run(3.9);
        EXPECT_TRUE(handle);
        w.run(0.2);
        EXPECT_FALSE(handle);
    }
}

TEST(SelfDisable, TheDefaultLifetimeIsTenSeconds) {
    test::TestWorld w;
    auto& object = w.object("flare");
    object.addComponent<SelfDisable>();
    engine::ObjectRef handle(&object);
    w.run(9.9);
    EXPECT_TRUE(handle);
    w.run(0.2);
    EXPECT_FALSE(handle);
}

}  // namespace
