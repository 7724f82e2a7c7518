#pragma once

#include "engine/core/SceneEvent.h"
#include "game/scripting/PlayerVolume.h"

// The type is called "test" in scenes; in C++ it lives in a namespace of its own, as the test
// suites' helpers already use the bare name for theirs.
namespace scripting {

/// A trigger volume that fires `OnPlayerEnter` on every entry of the player's body.
class test : public PlayerVolume {
  public:
    engine::SceneEvent OnPlayerEnter;

  protected:
    void playerEntered() override { OnPlayerEnter.fire(); }
};

}  // namespace scripting
