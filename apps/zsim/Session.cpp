#include "apps/zsim/Session.h"

#include <algorithm>

#include <fmt/format.h>

#include "apps/zsim/Recorder.h"
#include "engine/content/ContentCache.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/ads/RunStatics.h"
#include "plugins/ads/AdSimulator.h"
#include "plugins/shooter/PlayerController.h"

namespace zsim {

namespace {
constexpr float kFrameSeconds = 1.0f / 60.0f;

std::string sceneNames(const engine::BuildList& list) {
    std::string names;
    for (const engine::BuildList::Entry& entry : list.scenes()) {
        names += names.empty() ? "" : ", ";
        names += entry.name;
    }
    return names;
}
}  // namespace

Session::Session(RunOptions options, std::ostream& out) : options_(std::move(options)), out_(out) {
    // A run starts the game's class-wide values afresh, as a launch of the game would, so that
    // one seed repeats in any process and after any other run (even one whose world lives on).
    RunStatics::resetClassWideValues();
    world_ = std::make_unique<engine::World>(options_.seed);
    world_->service<ads::AdSimulator>().setOverrides(options_.adverts);
    if (!options_.logFile.empty()) {
        logFile_.open(options_.logFile);
        if (!logFile_) {
            out_ << "zsim: cannot write the log file " << options_.logFile << "\n";
        }
    }
    // Only the lines someone keeps reach the sink: without a log file, the enemies' per-frame
    // lines are neither formatted nor copied.
    world_->log().setSink(
        [this](const engine::LogLine& line) {
            if (logFile_) {
                logFile_ << engine::Log::format(line) << '\n';
            }
            if (line.level == engine::LogLevel::Error && !options_.quiet) {
                out_ << engine::Log::format(line) << '\n';
            }
        },
        logFile_ ? engine::LogLevel::Info : engine::LogLevel::Error);
    // The store is opened once the log has its sink, so a damaged file is reported.
    if (!options_.prefsFile.empty()) {
        world_->usePreferenceFile(options_.prefsFile);
    }
    packs_ = std::make_unique<PackServer>(*world_, options_);
    reporter_ = std::make_unique<Reporter>(*world_, out_, options_.quiet);
    autopilot_ = std::make_unique<Autopilot>(*world_, *reporter_, options_);
}

Session::~Session() = default;

void Session::recordFrames(std::function<bool(const std::string& record)> sink, bool downloads) {
    recordSink_ = std::move(sink);
    recorder_ = std::make_unique<Recorder>(*world_, *reporter_, downloads);
}

void Session::replayDownloads(std::vector<engine::ContentEvent> events) {
    world_->service<engine::ContentCache>().holdTo(std::move(events));
}

void Session::replayInputs(std::vector<engine::InputState> inputs) {
    tape_ = std::move(inputs);
}

void Session::watchDeaths() {
    const engine::GameObject* player = world_->findWithTag("Player");
    const auto* controller = player ? player->getComponent<shooter::PlayerController>() : nullptr;
    const bool down = controller && controller->currentHealth <= 0.0f;
    if (down && !playerDown_) {
        const engine::Vec3 at = player->transform().position();
        deaths_.push_back({world_->service<engine::SceneManager>().activeSceneName(), at.x, at.z});
    }
    playerDown_ = down;
}

RunResult Session::run() {
    engine::World& world = *world_;
    auto& scenes = world.service<engine::SceneManager>();
    RunResult result;
    if (!scenes.setBuildList(options_.buildList)) {
        result.engineErrors = world.log().errorCount();
        result.endReason = "the build list could not be read";
        return result;
    }
    if (options_.scene) {
        scenes.loadScene(*options_.scene);
        world.step(kFrameSeconds);
        if (scenes.activeSceneName() != *options_.scene) {
            result.engineErrors = std::max<std::size_t>(1, world.log().errorCount());
            result.endReason = fmt::format(
                "the scene \"{}\" could not be opened (the build list "
                "has: {})",
                *options_.scene, sceneNames(scenes.buildList()));
            return result;
        }
    } else if (!scenes.openFirstScene()) {
        result.engineErrors = world.log().errorCount();
        result.endReason = "the main menu could not be opened";
        return result;
    }
    const double limit = options_.scene ? options_.seconds : options_.maxSeconds;
    std::string stoppedBecause;
    for (std::size_t frame = 0;
         world.time().realTimeSinceStart < limit && (tape_ || !autopilot_->finished()); ++frame) {
        if (tape_) {
            if (frame >= tape_->size()) {
                break;
            }
            // The presses first, as the autopilot makes them before it leaves the controls.
            const engine::InputState& input = (*tape_)[frame];
            for (const std::string& button : input.pressed) {
                engine::ui::pressButton(world, button);
            }
            world.service<engine::Input>().restore(input);
        } else {
            autopilot_->beforeFrame();
        }
        if (recorder_) {
            recorder_->beforeStep();
        }
        world.step(kFrameSeconds);
        // One scene only: its end (a level cleared, a button back to the menu) ends the run
        // before a frame of the next scene is played.
        if (options_.scene && scenes.activeSceneName() != *options_.scene) {
            stoppedBecause = fmt::format("stopped at {:.1f} s: the scene would change to \"{}\"",
                                         world.time().realTimeSinceStart, scenes.activeSceneName());
            break;
        }
        reporter_->afterFrame();
        watchDeaths();
        if (recorder_ && !recordSink_(recorder_->afterStep())) {
            break;
        }
    }
    // Repeats of an error still folded are counted in the log before the run ends.
    world.log().flushRepeats(true);
    result = autopilot_->result();
    result.deaths = deaths_;
    if (!stoppedBecause.empty()) {
        result.endReason = stoppedBecause;
    }
    result.engineErrors = world.log().errorCount();
    result.gameSeconds = world.time().realTimeSinceStart;
    if (result.endReason.empty()) {
        result.endReason =
            options_.scene ? "played the scene for the time asked" : "the time limit ran out";
    }
    return result;
}

void printSummary(const RunResult& r, std::ostream& out) {
    out << fmt::format(
        "\n== summary ==\n{}\nlevels cleared: {}\ntime spent in levels: {:.1f} s\n"
        "kills on the level-clear panels: {}\nplayed: {:.1f} s\nengine errors: {}\n",
        r.endReason, r.levelsCleared, r.timeSpentSeconds, r.kills, r.gameSeconds, r.engineErrors);
}

}  // namespace zsim
