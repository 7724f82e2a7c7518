#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {

/// A text label. Scene field: "text". Nothing is drawn; the headless player reads `text`.
class Text : public Component {
  public:
    std::string text;

    /// Also the operation "SetText" of scene events.
    void setText(const std::string& value) { text = value; }
};

}  // namespace engine
