#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/zsim/Replay.h"
#include "engine/core/Handle.h"
#include "engine/core/LogCursor.h"
#include "engine/core/WorldDigest.h"

namespace engine {
class World;
class Component;
class GameObject;
}  // namespace engine

namespace zsim {

class Reporter;

/// Builds a recording's frames: before a step it keeps the player's input, after it what a
/// viewer shows. Entities (the player, zombies, armed humans, corpses, pickups, keys, doors and
/// rockets) get an id at first sight, in the world's creation order; each frame stores their
/// position in centimetres and heading in 1/4096 turns as changes from the frame before, with
/// their state. The JSON part carries what changed of the HUD (countdown, health, kills,
/// ammunition), the panels, the HUD markers, the shots fired, the debug drawing
/// (engine::DebugDraw), the frame's log lines, the level (colliders, triggers, walking points, the
/// navigation mesh's outline) when it changes, and every 60 frames (a second of game time) the
/// world's digest and the entities' changed fields. With `downloads`, it also keeps what the game
/// saw of the content cache (engine::ContentEvent) as the frame's "dl" list: an input of the run,
/// since a download's progress comes from the network (recordings made before it have none).
///
/// The same inputs give the same frames byte for byte, which is what `zsim replay --verify`
/// checks.
class Recorder {
  public:
    static constexpr std::uint64_t kDigestFrames = 60;

    Recorder(engine::World& world, const Reporter& reporter, bool downloads);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// The header of a recording of this kind (the options come from the caller). Its
    /// "contentEvents" says that the frames carry the downloads.
    static nlohmann::json header();

    /// Notes the input the player set for the frame about to run.
    void beforeStep();
    /// The frame just run, as stored.
    std::string afterStep();

  private:
    struct Tracked {
        std::uint32_t id = 0;
        int kind = 0;
        const engine::Component* main = nullptr;
        // What the last stored frame had, to store changes only.
        std::int32_t x = 0, y = 0, z = 0, heading = 0;
        int state = 0;
        nlohmann::json fields = nlohmann::json::object();
    };

    void classify(engine::GameObject& object, std::vector<std::pair<Tracked*, int>>& seen,
                  nlohmann::json& spawned);
    int stateOf(const Tracked& tracked, const engine::GameObject& object) const;
    void writeLevel(nlohmann::json& meta);
    void writeHud(nlohmann::json& meta);
    void writeLog(nlohmann::json& meta);
    void writeShots(nlohmann::json& meta);

    engine::World& world_;
    const Reporter& reporter_;
    bool downloads_;
    engine::WorldDigest digest_;
    InputEncoder input_;
    nlohmann::json frameInput_;
    // By the object's handle slot: ids are given in first-sight order, never by address.
    std::map<std::uint32_t, Tracked> tracked_;
    std::uint32_t nextId_ = 0;
    std::string scene_;
    // Revision 0 is no mesh yet: a navigation service that only a reader made (the autopilot asks
    // it for paths, a replay has no autopilot) is not a mesh to draw, or the two would differ.
    std::uint64_t navRevision_ = 0;
    nlohmann::json hud_, panels_, markers_;
    std::map<std::uint32_t, int> magazines_;
    engine::LogCursor log_;
    // The debug drawing of the frame, handed over at its end.
    std::uint32_t drawListener_ = 0;
    nlohmann::json draws_ = nlohmann::json::array();
};

}  // namespace zsim
