#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// Holds the scene events a rewarded advert's outcome would fire; nothing in the game fires them.
class AdsEventResponder : public engine::Component {
  public:
    engine::SceneEvent OnRewardGranted;
    engine::SceneEvent OnRewardSkipped;
    engine::SceneEvent OnRewardUnavailable;
};
