#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// A trigger volume that fires `OnEnter` every time a body whose object is tagged "Player"
/// enters the trigger collider on its own object. Other bodies are ignored.
class trigger : public engine::Component {
  public:
    engine::SceneEvent OnEnter;

    void onTriggerEnter(engine::Collider& other) override;
};
