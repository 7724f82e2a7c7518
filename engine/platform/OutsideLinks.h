#pragma once

#include <string>
#include <vector>

#include "engine/core/Service.h"

namespace engine {

class World;

/// Outside links (app store pages, social pages) that the game asks to open in the system
/// browser. A headless run has no browser and must never hand a link to a shell, so each link is
/// only recorded and written to the engine log as "open link: <url>". Obtain it with
/// world.service<OutsideLinks>().
class OutsideLinks : public Service {
  public:
    explicit OutsideLinks(World& world) : world_(world) {}

    /// Records `url` and logs it; nothing is opened.
    void open(std::string url);
    /// Every url asked for so far, in the order asked.
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    World& world_;
    std::vector<std::string> opened_;
};

}  // namespace engine
