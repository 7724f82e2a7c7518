#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Service.h"

namespace engine {

class JsonDocument;
class SceneBuilder;
class SceneFile;
class World;

/// How a loaded scene joins the open ones.
enum class LoadMode {
    /// The open scenes are destroyed (objects kept across scene changes survive) and the new
    /// scene becomes the active one.
    Replace,
    /// The new scene joins the open ones; the active scene stays.
    Additive
};

/// A scene load spread over frames, made by SceneManager::loadSceneAsync. At the end of each
/// frame the scene manager does one slice of it: reading the file, parsing it, checking it, then
/// building its objects (a budget of objects per frame), while the open scenes play on.
/// progress() rises from 0 in proportion to that work and reaches exactly 0.9f when everything
/// is built; the load then waits there, out of play, until allowActivation is true. Activating
/// (loads activate in the order they were asked for) runs the scene's creation steps, destroys
/// the old scenes in Replace mode, and sets progress to 1 and isDone. Activation allowed during
/// a frame takes effect at the end of the next frame at the soonest (allowed between frames, at
/// the end of the next one), so whoever shows the progress shows the 0.9 for a frame before the
/// new scene replaces the old one. The marks on the way there are the floats nearest their
/// decimal values (0.045, 0.405, 0.765, then 0.9).
///
/// A load whose activation is held back and whose handle nobody but the scene manager still
/// holds can never be allowed: the scene manager drops it (a warning in the engine log) and
/// destroys what it built, so it does not hold back the loads asked for after it.
///
/// A file that fails to load is reported in the engine log: the load ends with isDone() and
/// failed() true, and nothing that was open changes.
class AsyncLoad {
  public:
    AsyncLoad(World& world, std::string sceneName, std::filesystem::path file, int buildIndex,
              LoadMode mode, SceneId scene);
    ~AsyncLoad();
    AsyncLoad(const AsyncLoad&) = delete;
    AsyncLoad& operator=(const AsyncLoad&) = delete;

    /// From 0 to 1; exactly 0.9f while the built scene waits for activation.
    float progress() const { return progress_; }
    bool isDone() const { return stage_ == Stage::Done || stage_ == Stage::Failed; }
    bool failed() const { return stage_ == Stage::Failed; }
    /// Whether the scene may enter play once built (true unless set otherwise).
    bool allowActivation() const { return allowActivation_; }
    void setAllowActivation(bool allow);

    const std::string& sceneName() const { return sceneName_; }
    /// -1 for a scene that is not in the build list.
    int buildIndex() const { return buildIndex_; }
    LoadMode mode() const { return mode_; }

  private:
    friend class SceneManager;
    enum class Stage { Reading, Parsing, Checking, Building, Ready, Done, Failed };

    /// One frame's slice of loading; throws SceneError when the file is bad.
    void advance(std::size_t buildBudget);
    bool readyToActivate() const;
    /// Brings the built objects into play (the scene manager has dealt with the old scenes).
    void activate();
    void fail();
    /// Drops the loading state (the world is going away).
    void release();

    World& world_;
    std::string sceneName_;
    std::filesystem::path file_;
    int buildIndex_;
    LoadMode mode_;
    SceneId scene_;
    Stage stage_ = Stage::Reading;
    float progress_ = 0.0f;
    bool allowActivation_ = true;
    // The frame in which activation was last allowed; it takes effect in a later frame.
    std::uint64_t allowedInFrame_ = 0;
    std::string text_;
    std::unique_ptr<JsonDocument> json_;
    std::unique_ptr<SceneFile> plan_;
    std::unique_ptr<SceneBuilder> builder_;
};

}  // namespace engine
