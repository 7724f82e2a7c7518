#pragma once

#include "engine/core/Component.h"
#include "plugins/ads/AdSimulator.h"

namespace ads {

/// A scene's settings for the simulated ad networks (see AdSimulation for each field), handed
/// to the world's AdSimulator when the component is created. The command line's overrides still
/// win over them.
class AdsSimulationSettings : public engine::Component {
  public:
    Availability availability = Availability::Ready;
    float availableAfterSeconds = 0.0f;
    AdResult result = AdResult::Finished;
    float videoSeconds = 0.5f;
    float interstitialLoadSeconds = 0.5f;
    float interstitialShowSeconds = 1.0f;
    InterstitialExit interstitialExit = InterstitialExit::Close;
    bool platformSupported = true;

    void onCreate() override;
};

}  // namespace ads
