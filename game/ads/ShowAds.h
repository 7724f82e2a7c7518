#pragma once

#include "engine/core/Component.h"

/// Raises the pause advert request from buttons; both operations ask for the same advert.
class ShowAds : public engine::Component {
  public:
    /// Raises "adss_pause".
    void showAdds();
    /// Raises "adss_pause".
    void showUnityAds();
};
