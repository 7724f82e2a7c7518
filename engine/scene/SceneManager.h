#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/scene/BuildList.h"

namespace engine {

/// Opens, replaces and adds scenes; obtain it with world.service<SceneManager>().
///
/// Scenes are loaded by build index or by name from the build list (or from scenes added with
/// addScene). A load never changes anything until its file has been read and checked in full: a
/// bad file is an error in the engine log and leaves every open scene as it was, and so does an
/// unknown index or name. Loads of either kind take effect in the end-of-frame hook, so that no
/// object disappears while a frame's steps walk them; an immediate load happens whole at the end
/// of the frame it was asked in, before the asynchronous ones advance. Asynchronous loads
/// activate in the order they were asked for, but one held back that nothing can allow any more
/// is dropped rather than left to hold back the others for good (see AsyncLoad). After a scene has
/// been built and its creation steps have run, world.notifySceneLoaded(scene) tells every service.
///
/// Before any load, the objects the world already has belong to an open scene with no name and
/// build index -1. Objects kept across scene changes (GameObject::keepAcrossSceneChanges) belong
/// to no scene and survive every Replace.
class SceneManager : public Service {
  public:
    /// One open scene.
    struct OpenScene {
        SceneId id = 0;
        std::string name;
        /// -1 for a scene that is not in the build list.
        int buildIndex = -1;
    };

    explicit SceneManager(World& world);
    ~SceneManager() override;

    /// Reads the build list at `path`. On an error (written to the log) the build list stays as
    /// it was and false is returned.
    bool setBuildList(const std::filesystem::path& path);
    void setBuildList(BuildList list) { buildList_ = std::move(list); }
    const BuildList& buildList() const { return buildList_; }
    /// Makes a scene file outside the build list loadable by `name` (a content pack's scenes);
    /// a name in the build list wins over it.
    void addScene(std::string name, std::filesystem::path file);
    /// Forgets a scene added with addScene (its pack was unloaded): asynchronous loads of it
    /// that have not activated yet are dropped at the end of this frame with what they built
    /// (they end failed); open copies stay open.
    void removeScene(std::string_view name);

    /// Loads the scene at the end of this frame.
    void loadScene(int buildIndex, LoadMode mode = LoadMode::Replace);
    void loadScene(std::string_view name, LoadMode mode = LoadMode::Replace);
    /// Starts loading the scene over the coming frames (see AsyncLoad). Returns nullptr for an
    /// unknown index or name.
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Replace);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name,
                                              LoadMode mode = LoadMode::Replace);
    /// Loads build index 0, replacing what is open, right away: for starting a game before its
    /// first frame (never call it from inside a frame). Returns false when it failed (logged).
    bool openFirstScene();
    /// Destroys the open scene named `name` at the end of this frame (an unknown name is an
    /// error in the log). When it was the active scene, the first other open scene becomes
    /// active.
    void unloadScene(std::string_view name);

    /// The build index of the active scene (the one new objects go to), -1 when it is not from
    /// the build list.
    int activeSceneBuildIndex() const;
    /// The name of the active scene, empty before the first load.
    std::string activeSceneName() const;
    const std::vector<OpenScene>& openScenes() const { return open_; }

    /// How many objects asynchronous loads build per frame and per build pass (there are four
    /// passes), 2,000 unless set.
    void setObjectsPerFrame(std::size_t objects) { objectsPerFrame_ = objects ? objects : 1; }
    std::size_t objectsPerFrame() const { return objectsPerFrame_; }

    /// A scene id that no scene uses yet (the resource store's hidden scene takes one).
    SceneId newSceneId();

    void endOfFrame() override;

  private:
    struct Target {
        std::string name;
        std::filesystem::path file;
        int buildIndex = -1;
    };
    struct Request {
        Target target;
        LoadMode mode;
    };

    std::optional<Target> resolve(int buildIndex) const;
    std::optional<Target> resolve(std::string_view name) const;
    std::shared_ptr<AsyncLoad> startAsync(const std::optional<Target>& target, LoadMode mode);
    bool loadNow(const Target& target, LoadMode mode);
    /// Takes `scene` into the open list; in Replace mode destroys the others first.
    void open(const OpenScene& scene, LoadMode mode);
    void advanceAsyncLoads();
    /// Ends a held-back load that nobody can allow any more, with what it built.
    void drop(AsyncLoad& load);
    void runUnloads();
    const OpenScene* active() const;

    World& world_;
    BuildList buildList_;
    std::vector<BuildList::Entry> extraScenes_;
    std::vector<OpenScene> open_;
    std::vector<Request> requests_;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
    std::vector<std::string> unloads_;
    std::vector<std::string> removed_;
    std::size_t objectsPerFrame_ = 2000;
    SceneId nextScene_;
};

}  // namespace engine
