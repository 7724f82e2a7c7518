/*
 * Registers the three reward events as fields, so that they can be reached under the class's name.
 */
#include "game/ads/AdsEventResponder.h"

namespace {
const engine::Registration<AdsEventResponder> registration("AdsEventResponder", [](auto& t) {
    t.field("OnRewardGranted", &AdsEventResponder::OnRewardGranted);
    t.field("OnRewardSkipped", &AdsEventResponder::OnRewardSkipped);
    t.field("OnRewardUnavailable", &AdsEventResponder::OnRewardUnavailable);
});
}  // namespace
