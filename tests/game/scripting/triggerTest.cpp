#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/scripting/trigger.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr engine::Vec3 kFarAway{100.0f, 0.0f, 0.0f};
constexpr engine::Vec3 kInside{0.0f, 0.0f, 0.0f};

struct TriggerVolume : ::testing::Test {
    TriggerVolume() {
        auto& volume = w.object("volume");
        volume.addComponent<engine::BoxCollider>().isTrigger = true;
        volume.addComponent<trigger>().OnEnter.addListener([this] { ++fired; });
    }

    engine::GameObject& body(const std::string& tag) {
        auto& object = w.object(tag + " body");
        object.setTag(tag);
        object.transform().setPosition(kFarAway);
        object.addComponent<engine::BoxCollider>();
        return object;
    }

    void moveTo(engine::GameObject& object, engine::Vec3 position) {
        object.transform().setPosition(position);
        w.frames(3);
    }

    test::TestWorld w;
    int fired = 0;
};

TEST_F(TriggerVolume, FiresOnEveryEntryOfThePlayer) {
    auto& player = body("Player");
    w.frames(3);
    EXPECT_EQ(fired, 0);

    moveTo(player, kInside);
    EXPECT_EQ(fired, 1);
    w.frames(10);
    EXPECT_EQ(fired, 1) << "standing inside is not a new entry";

    moveTo(player, kFarAway);
    moveTo(player, kInside);
    EXPECT_EQ(fired, 2);
}

TEST_F(TriggerVolume, IgnoresBodiesNotTaggedPlayer) {
    for (const char* tag : {"Untagged", "Zombie", "player", "PLAYER", "Player "}) {
        SCOPED_TRACE(tag);
        auto& other = body(tag);
        moveTo(other, kInside);
        moveTo(other, kFarAway);
    }
    EXPECT_EQ(fired, 0);
}

}  // namespace
