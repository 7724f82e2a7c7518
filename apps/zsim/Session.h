#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/zsim/Autopilot.h"
#include "apps/zsim/PackServer.h"
#include "apps/zsim/Reporter.h"
#include "apps/zsim/RunOptions.h"

namespace engine {
class World;
struct InputState;
struct ContentEvent;
}  // namespace engine

namespace zsim {

/// One headless run: a world opened on the build list's first scene (or one named scene), played
/// frame by frame at 60 frames per second with the autopilot at the controls, while the reporter
/// prints what a player would see.
class Recorder;

class Session {
  public:
    Session(RunOptions options, std::ostream& out);
    ~Session();

    RunResult run();
    engine::World& world() { return *world_; }

    /// Hands each frame's record (see Recorder) to `sink` as the frame ends; a sink that returns
    /// false ends the run there. Without `downloads` the records leave out what the game saw of
    /// the content cache, as recordings made before it was kept do. Set before run().
    void recordFrames(std::function<bool(const std::string& record)> sink, bool downloads = true);
    /// Plays these inputs, one a frame, instead of the autopilot; the run ends when they do.
    void replayInputs(std::vector<engine::InputState> inputs);
    /// Holds the content cache to what a recorded run saw of it (engine::ContentCache::holdTo).
    void replayDownloads(std::vector<engine::ContentEvent> events);

  private:
    RunOptions options_;
    std::ostream& out_;
    std::ofstream logFile_;
    // Stopped after the world has gone: the world's content cache holds its connections to the
    // server open, and the server would otherwise wait out their keep-alive time (5 s) at the
    // end of every run that fetched a pack.
    std::unique_ptr<PackServer> packs_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<Recorder> recorder_;
    std::function<bool(const std::string&)> recordSink_;
    std::optional<std::vector<engine::InputState>> tape_;
    // The deaths seen so far, and whether the player is down now.
    std::vector<RunResult::Death> deaths_;
    bool playerDown_ = false;
    void watchDeaths();
};

/// The closing lines of a run.
void printSummary(const RunResult& result, std::ostream& out);

}  // namespace zsim
