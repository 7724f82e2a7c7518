#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

// Enough objects and components for the world's handle table to grow several times, past the
// point where its first slots were handed out.
TEST(Handles, ReadTheirTargetsAcrossTheTablesGrowthAndNoneOnceAFreedSlotIsReused) {
    test::TestWorld w;
    constexpr int kObjects = 6000;
    std::vector<engine::GameObject*> objects;
    std::vector<engine::ObjectRef> objectRefs;
    std::vector<engine::Ref<test::StepProbe>> probeRefs;
    for (int i = 0; i < kObjects; ++i) {
        auto& object = w.object("o" + std::to_string(i));
        objects.push_back(&object);
        objectRefs.emplace_back(&object);
        probeRefs.emplace_back(&object.addComponent<test::StepProbe>());
    }
    for (int i = 0; i < kObjects; ++i) {
        ASSERT_EQ(objectRefs[i].get(), objects[i]) << i;
        ASSERT_EQ(&probeRefs[i]->gameObject(), objects[i]) << i;
    }
    for (int i = 0; i < kObjects; i += 3) {
        w.world.destroy(*objects[i]);
    }
    w.frame();
    // The freed slots go to new objects, and the table grows again past them.
    std::vector<engine::ObjectRef> reborn;
    for (int i = 0; i < kObjects; ++i) {
        reborn.emplace_back(&w.object("r" + std::to_string(i)));
    }
    for (int i = 0; i < kObjects; ++i) {
        const bool destroyed = i % 3 == 0;
        EXPECT_EQ(objectRefs[i].get(), destroyed ? nullptr : objects[i]) << i;
        EXPECT_EQ(probeRefs[i].get() != nullptr, !destroyed) << i;
        ASSERT_TRUE(reborn[i]) << i;
        EXPECT_EQ(reborn[i]->name(), "r" + std::to_string(i));
    }
    // An id past every slot made reads none rather than memory beyond the table.
    engine::SlotId beyond = objectRefs.back().slotId();
    beyond.index += 1u << 20;
    engine::SlotTable fresh;
    EXPECT_EQ(fresh.resolve(beyond), nullptr);
    EXPECT_EQ(fresh.resolve(engine::SlotId{}), nullptr);
}

}  // namespace
