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
constexpr float kReadShare = 0.05f;
constexpr float kParseShare = 0.4f;
constexpr float kCheckShare = 0.4f;
constexpr float kBuildShare = 1.0f - kReadShare - kParseShare - kCheckShare;
constexpr float kReady = 0.9f;
}  // namespace

AsyncLoad::AsyncLoad(World& world, std::string sceneName, std::filesystem::path file,
                     int buildIndex, LoadMode mode, SceneId scene)
    : world_(world),
      sceneName_(std::move(sceneName)),
      file_(std::move(file)),
      buildIndex_(buildIndex),
      mode_(mode),
      scene_(scene) {}

AsyncLoad::~AsyncLoad() = default;

void AsyncLoad::advance(std::size_t buildBudget) {
    switch (stage_) {
        case Stage::Reading:
            text_ = SceneFile::readText(file_);
            stage_ = Stage::Parsing;
            progress_ = kReady * kReadShare;
            return;
        case Stage::Parsing:
            json_ = std::make_unique<JsonDocument>(
                SceneFile::parseJson(text_, file_.string(), text_.capacity() - text_.size()));
            text_ = std::string();
            stage_ = Stage::Checking;
            progress_ = kReady * (kReadShare + kParseShare);
            return;
        case Stage::Checking:
            plan_ = std::make_unique<SceneFile>(SceneFile::check(*json_, file_.string()));
            json_.reset();
            builder_ = std::make_unique<SceneBuilder>(world_, *plan_, scene_,
                                                      SceneBuilder::Options{true, false});
            stage_ = Stage::Building;
            progress_ = kReady * (kReadShare + kParseShare + kCheckShare);
            return;
        case Stage::Building: {
            if (builder_->advance(buildBudget)) {
                stage_ = Stage::Ready;
                progress_ = kReady;
                return;
            }
            const float built = static_cast<float>(builder_->workDone()) /
                                static_cast<float>(builder_->totalWork());
            progress_ =
                std::min(kReady * (kReadShare + kParseShare + kCheckShare + kBuildShare * built),
                         std::nextafter(kReady, 0.0f));
            return;
        }
        default:
            return;
    }
}

void AsyncLoad::activate() {
    builder_->activate();
    builder_.reset();
    plan_.reset();
    stage_ = Stage::Done;
    progress_ = 1.0f;
}

void AsyncLoad::fail() {
    stage_ = Stage::Failed;
    release();
}

void AsyncLoad::release() {
    builder_.reset();
    plan_.reset();
    json_.reset();
    text_ = std::string();
}

}  // namespace engine
