#pragma once

#include "engine/core/Component.h"

namespace engine {

/// A reflection probe that renders when asked. Nothing is rendered; renders are counted.
class ReflectionProbe : public Component {
  public:
    /// Renders the probe once; returns the number of this render (1 for the first). Also the
    /// operation "RenderProbe" of scene events.
    int renderProbe() { return ++renderCount_; }
    int renderCount() const { return renderCount_; }

  private:
    int renderCount_ = 0;
};

}  // namespace engine
