#pragma once

#include <string>

#include "engine/core/Component.h"

/// A cross-promotion button: opens the link of another game of the same maker.
class morvane2 : public engine::Component {
  public:
    /// Opens `url` as an outside link (recorded and logged, never handed to a shell).
    void game2(std::string url);
};
