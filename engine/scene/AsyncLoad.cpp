/*
 * Carries one scene load through its stages, a slice per call to advance(). Each stage turns the
 * previous stage's result into the next: text, JSON, checked plan, then built objects. Once Ready,
 * advance() does nothing more, and activate() finishes the load when readyToActivate() allows it.
 * A failed load drops its intermediate data instead.
 */
#include "engine/scene/AsyncLoad.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFile.h"

namespace engine {

namespace {
// Shares of the loading work up to the 0.9 mark, as measured on a 10,000-object file (Release):
// reading takes a few percent of the time, parsing and checking about 40 % each, building the
// rest.
constexpr double kReadShare = 0.05;
constexpr double kParseShare = 0.4;
constexpr double kCheckShare = 0.4;
constexpr double kBuildShare = 1.0 - kReadShare - kParseShare - kCheckShare;
constexpr float kReady = 0.9f;

// The progress after `share` of the work. Worked out in double and rounded once, so that a mark
// reads as its decimal value (0.9f * 0.05f would be 0.044999998).
float progressAt(double share) {
    return static_cast<float>(0.9 * share);
}
}  // namespace

AsyncLoad::AsyncLoad(World& world, std::string sceneName, std::filesystem::path file,
                     int buildIndex, LoadMode mode, SceneId scene)
    : world_(world),
      sceneName_(std::move(sceneName)),
      file_(std::move(file)),
      buildIndex_(buildIndex),
      mode_(mode),
      scene_(scene),
      allowedInFrame_(world.time().frameCount) {}

AsyncLoad::~AsyncLoad() = default;

void AsyncLoad::advance(std::size_t buildBudget) {
    switch (stage_) {
        case Stage::Reading:
            // The stage changes only after the work succeeds, so an exception here leaves it at
            // Reading.
            text_ = SceneFile::readText(file_);
            stage_ = Stage::Parsing;
            progress_ = progressAt(kReadShare);
            return;
        case Stage::Parsing:
            json_ = std::make_unique<JsonDocument>(SceneFile::parseJson(text_, file_.string()));
            // Assigning a new string drops the file's text, which is not needed once parsed.
            text_ = std::string();
            stage_ = Stage::Checking;
            progress_ = progressAt(kReadShare + kParseShare);
            return;
        case Stage::Checking:
            plan_ = std::make_unique<SceneFile>(SceneFile::check(*json_, file_.string()));
            json_.reset();
            builder_ = std::make_unique<SceneBuilder>(world_, *plan_, scene_,
                                                      SceneBuilder::Options{true, false});
            stage_ = Stage::Building;
            progress_ = progressAt(kReadShare + kParseShare + kCheckShare);
            return;
        case Stage::Building: {
            if (builder_->advance(buildBudget)) {
                stage_ = Stage::Ready;
                progress_ = kReady;
                return;
            }
            const double built = static_cast<double>(builder_->workDone()) /
                                 static_cast<double>(builder_->totalWork());
            // Half built gives 0.9 * (0.85 + 0.15 * 0.5) = 0.8325. The cap is the float just below
            // 0.9f, so rounding cannot show the ready mark while objects are still being built.
            progress_ =
                std::min(progressAt(kReadShare + kParseShare + kCheckShare + kBuildShare * built),
                         std::nextafter(kReady, 0.0f));
            return;
        }
        default:
            return;
    }
}

void AsyncLoad::setAllowActivation(bool allow) {
    // Only a change from held back to allowed restarts the wait; repeating true does not delay
    // activation.
    if (allow && !allowActivation_) {
        allowedInFrame_ = world_.time().frameCount;
    }
    allowActivation_ = allow;
}

bool AsyncLoad::readyToActivate() const {
    // The strict comparison makes activation wait for a later frame: allowed in frame 10, it can
    // happen from frame 11.
    return stage_ == Stage::Ready && allowActivation_ && world_.time().frameCount > allowedInFrame_;
}

// Call only in the Ready stage, when the builder exists. The builder was made from the plan, so it
// is released first.
void AsyncLoad::activate() {
    builder_->activate();
    builder_.reset();
    plan_.reset();
    stage_ = Stage::Done;
    progress_ = 1.0f;
}

// Progress stays at the last mark reached; only the stage tells that the load has ended.
void AsyncLoad::fail() {
    stage_ = Stage::Failed;
    release();
}

// Leaves stage and progress untouched, and may be called at any stage since resetting an empty
// pointer does nothing.
void AsyncLoad::release() {
    builder_.reset();
    plan_.reset();
    json_.reset();
    text_ = std::string();
}

}  // namespace engine
