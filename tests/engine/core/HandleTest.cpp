#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/World.h"
#include "tests/engine/core/StepProbe.h"
#include "tests/support/TestWorld.h"

namespace {

// Over-aligned, so it comes from the global heap rather than the block pool: its handles find it
// through the table's side list.
class alignas(64) WideProbe : public engine::Component {
  public:
    int value = 0;
};
const engine::Registration<WideProbe> wideRegistration("WideProbe", [](auto&) {});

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

// Handles read their targets wherever the targets live (pooled blocks of several classes, or
// the heap for an over-aligned class), read none once the target is destroyed, and the slots and
// side places freed go to new targets without an old handle reading them.
TEST(Handles, ReadPooledAndHeapTargetsAndNoneOnceDestroyedThroughReuse) {
    struct Case {
        const char* what;
        // Makes a target on a fresh object and returns a handle to it.
        engine::RefBase (*make)(engine::GameObject&);
        bool pooled;
    };
    const Case cases[] = {
        {"an object", [](engine::GameObject& o) { return engine::RefBase(&o); }, true},
        {"a component",
         [](engine::GameObject& o) { return engine::RefBase(&o.addComponent<test::StepProbe>()); },
         true},
        {"an over-aligned component",
         [](engine::GameObject& o) { return engine::RefBase(&o.addComponent<WideProbe>()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld w;
        constexpr int kRounds = 4;
        constexpr int kPerRound = 300;
        std::vector<engine::RefBase> destroyed;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<engine::GameObject*> objects;
            std::vector<engine::RefBase> refs;
            for (int i = 0; i < kPerRound; ++i) {
                objects.push_back(&w.object("o" + std::to_string(i)));
                refs.push_back(c.make(*objects.back()));
                ASSERT_NE(refs.back().entity(), nullptr) << "round " << round << ", " << i;
                if (engine::block_pool::pooling()) {
                    EXPECT_EQ(engine::block_pool::number(refs.back().entity()).has_value(),
                              c.pooled);
                }
            }
            for (int i = 0; i < kPerRound; ++i) {
                const auto* target = refs[i].entity();
                const engine::GameObject* owner =
                    dynamic_cast<const engine::GameObject*>(target)
                        ? dynamic_cast<const engine::GameObject*>(target)
                        : &dynamic_cast<const engine::Component*>(target)->gameObject();
                EXPECT_EQ(owner, objects[i]) << "round " << round << ", " << i;
            }
            // Every other target goes; the next round's targets take their places.
            for (int i = 0; i < kPerRound; i += 2) {
                w.world.destroy(*objects[i]);
            }
            w.frame();
            for (int i = 0; i < kPerRound; ++i) {
                EXPECT_EQ(refs[i].entity() == nullptr, i % 2 == 0)
                    << "round " << round << ", " << i;
                if (i % 2 == 0) {
                    destroyed.push_back(refs[i]);
                }
            }
            for (const engine::RefBase& old : destroyed) {
                ASSERT_EQ(old.entity(), nullptr) << "an old handle reads a new target";
            }
        }
    }
}
