#pragma once

#include <fstream>
#include <memory>
#include <ostream>

#include "apps/zsim/Autopilot.h"
#include "apps/zsim/PackServer.h"
#include "apps/zsim/Reporter.h"
#include "apps/zsim/RunOptions.h"

namespace engine {
class World;
}

namespace zsim {

/// One headless run: a world opened on the build list's first scene (or one named scene), played
/// frame by frame at 60 frames per second with the autopilot at the controls, while the reporter
/// prints what a player would see.
class Session {
  public:
    Session(RunOptions options, std::ostream& out);
    ~Session();

    RunResult run();
    engine::World& world() { return *world_; }

  private:
    RunOptions options_;
    std::ostream& out_;
    std::ofstream logFile_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<PackServer> packs_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<Autopilot> autopilot_;
};

/// The closing lines of a run.
void printSummary(const RunResult& result, std::ostream& out);

}  // namespace zsim
