#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "tests/support/TestWorld.h"

namespace test {

/// A trigger volume at the origin and bodies that walk into it and out again: enough to drive
/// the level's trigger-volume components as a player (or a zombie) would.
struct PlayerVolumeFixture {
    static constexpr engine::Vec3 kFarAway{100.0f, 0.0f, 0.0f};
    static constexpr engine::Vec3 kInside{0.0f, 0.0f, 0.0f};

    PlayerVolumeFixture() {
        volume.addComponent<engine::BoxCollider>().isTrigger = true;
        player = &body("Player");
    }

    /// Adds the component under test to the volume's object.
    template <class T>
    T& add() {
        return volume.addComponent<T>();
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
    void enter(engine::GameObject& object) { moveTo(object, kInside); }
    void leave(engine::GameObject& object) { moveTo(object, kFarAway); }
    void enter() { enter(*player); }
    void leave() { leave(*player); }

    TestWorld w;
    engine::GameObject& volume = w.object("volume");
    engine::GameObject* player = nullptr;
};

}  // namespace test
