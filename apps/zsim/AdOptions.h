#pragma once

#include <string>

#include "plugins/ads/AdSimulator.h"

namespace zsim {

/// Reads `--ads`: "ready" (adverts always ready), "never" (none ever: videos never ready,
/// interstitial loads fail) or "after:N" (none until N seconds of real time into the run; N a
/// number from 0). Sets the matching overrides; returns an error text, empty when `text` is fine.
std::string applyAdsOption(const std::string& text, ads::AdSimulationOverrides& overrides);

/// Reads `--ad-result`: "finished", "skipped" or "failed", what every video reports.
std::string applyAdResultOption(const std::string& text, ads::AdSimulationOverrides& overrides);

}  // namespace zsim
