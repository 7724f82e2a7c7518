#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// Counts calls of `CallOnDeath` without limit; each call whose threshold the count has reached
/// fires `OnDeath`. The threshold comes with each call, so bindings may use different ones.
class TraningLevelDeathCount : public engine::Component {
  public:
    engine::SceneEvent OnDeath;

    void CallOnDeath(int deathCount);

  private:
    int count = 0;
};
