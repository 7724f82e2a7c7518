#pragma once

#include "engine/core/Component.h"

/// Base of the level's trigger-volume components. It hears the trigger volume on its own object
/// and passes on the entries and exits of bodies whose object carries the tag "Player" (exact,
/// case-sensitive); every other body is ignored.
class PlayerVolume : public engine::Component {
  public:
    void onTriggerEnter(engine::Collider& other) final;
    void onTriggerExit(engine::Collider& other) final;

  protected:
    virtual void playerEntered() {}
    virtual void playerLeft() {}
};
