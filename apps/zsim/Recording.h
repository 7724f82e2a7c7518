#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/zsim/Replay.h"
#include "apps/zsim/RunOptions.h"

namespace zsim {

/// The header of a recording of a run with `options` (Recorder::header and the options).
nlohmann::json recordingHeader(const RunOptions& options);

/// Plays a run as `options` say and writes its recording to `file` (see Recorder); prints the
/// run's lines and summary on `out`. Throws ReplayError when the file cannot be written.
RunResult recordRun(const RunOptions& options, const std::filesystem::path& file,
                    std::ostream& out);

/// The options a recording was made with, on this machine's content: the build list and the
/// content cache come from `local`, and --offline too for a recording that does not say.
RunOptions recordedOptions(const Replay& replay, const RunOptions& local);

struct VerifyResult {
    std::size_t frames = 0;
    std::size_t digests = 0;
    /// The first frame whose record differs (its frame number), and what differs in it.
    std::optional<std::uint64_t> firstDifference;
    std::string what;
    bool ok() const { return !firstDifference; }
};

/// Plays the recording's inputs again, without the autopilot, and compares every frame it
/// makes with the recorded one: the digest each second, the entities and what the HUD shows
/// each frame. The content cache is held to what the recorded run saw of it (see
/// engine::ContentCache::holdTo), so a run that downloaded a level pack repeats from a cold cache
/// too: the replay takes the pack from the cache or fetches it, and shows it at the recorded
/// frame. Recordings made before downloads were kept (no "contentEvents" in their header) replay
/// with the cache working on its own, so they repeat only from a warm cache. Throws ReplayError
/// on a damaged frame, naming it.
VerifyResult verifyReplay(const Replay& replay, const RunOptions& local);

/// `zsim --record FILE`: the run, its summary and where the recording went. Returns the exit
/// status.
int recordCommand(const RunOptions& options, const std::filesystem::path& file, std::ostream& out);
/// `zsim replay FILE [--verify] [--frame N]`. Returns the exit status.
int replayCommand(const std::filesystem::path& file, const RunOptions& local, bool verify,
                  std::optional<std::size_t> frame, std::ostream& out);

/// One entity as a frame of a recording has it.
struct ViewEntity {
    std::uint32_t id = 0;
    int kind = 0;
    std::string name;
    double x = 0, y = 0, z = 0;
    /// Turns clockwise from +Z, in [0, 1).
    double heading = 0;
    int state = 0;
};

/// The entities of every frame of a recording, decoded in order.
class EntityDecoder {
  public:
    /// The entities of the next frame; throws ReplayError on damaged bytes.
    std::vector<ViewEntity> next(const ReplayFrame& frame);

  private:
    struct Last {
        std::int64_t x = 0, y = 0, z = 0, heading = 0;
        int kind = 0;
        std::string name;
    };
    std::vector<Last> last_;
};

/// What the viewer shows at frame index `index` (0: the first recorded frame): its frame
/// number, the countdown and the entities with their positions, as JSON.
nlohmann::json frameView(const Replay& replay, std::size_t index);

}  // namespace zsim
