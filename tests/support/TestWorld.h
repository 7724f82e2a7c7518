#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/core/WorldDigest.h"

namespace test {

/// A world for tests: steps frames of 1/60 s and makes objects in one line.
class TestWorld {
  public:
    explicit TestWorld(std::uint64_t seed = 1) : world(seed) {}

    engine::GameObject& object(std::string name = "object", engine::GameObject* parent = nullptr) {
        return world.createObject(std::move(name), parent);
    }
    void frame(float seconds = 1.0f / 60.0f) { world.step(seconds); }
    void frames(int count, float seconds = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) {
            world.step(seconds);
        }
    }
    /// Runs frames of 1/60 s until `seconds` of real time have passed.
    void run(double seconds) { world.run(seconds); }
    engine::Log& log() { return world.log(); }

    engine::World world;
};

/// Whether two fresh worlds, one set up by `first` and one by `second`, take equal digests.
inline bool digestsAlike(const std::function<void(engine::World&)>& first,
                         const std::function<void(engine::World&)>& second) {
    TestWorld a;
    TestWorld b;
    first(a.world);
    second(b.world);
    return engine::WorldDigest().take(a.world) == engine::WorldDigest().take(b.world);
}

}  // namespace test
