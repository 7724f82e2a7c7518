#pragma once

#include <cstdint>

namespace engine {

using SceneId = std::uint32_t;

class World;

/// An engine service owned by a world (physics, navigation, audio, scene loading, ...). The world
/// calls these hooks at fixed points of the frame; a service overrides the ones it needs.
class Service {
  public:
    virtual ~Service() = default;

    /// After the components' physics steps of one physics step: advance the simulation and
    /// deliver the trigger steps.
    virtual void physicsStep(float /*stepSeconds*/) {}
    /// After the per-frame steps, before timed work (agents, animation, audio advance here).
    virtual void afterUpdate(float /*deltaSeconds*/) {}
    /// At the end of the frame, after deferred destroys (scene changes happen here).
    virtual void endOfFrame() {}
    /// After a scene's objects have been built and their creation steps have run (the
    /// navigation mesh is built here).
    virtual void sceneLoaded(SceneId /*scene*/) {}
    /// After the open scenes have been destroyed for a scene that replaces them, before that
    /// scene's creation steps: state that belongs to the scenes in play starts afresh here.
    virtual void scenesReplaced() {}
};

}  // namespace engine
