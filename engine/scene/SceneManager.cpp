/*
 * Turns load and unload calls into changes of the world's open scenes, nearly all of them made at
 * the end of a frame. A load call resolves its index or name to a target at once, logs an error if
 * there is none, and otherwise only queues work. endOfFrame then runs the unloads, the immediate
 * loads and a slice of the asynchronous ones, in that order. Both kinds of load go through open(),
 * which updates the open list and, for Replace, the world's current scene.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFile.h"

namespace engine {

SceneManager::SceneManager(World& world) : world_(world), nextScene_(world.currentScene() + 1) {
    open_.push_back({world.currentScene(), "", -1});
}

SceneManager::~SceneManager() {
    // Handles may outlive the world; they must not keep building objects of a world that is gone.
    for (const auto& load : asyncLoads_) {
        load->release();
    }
}

bool SceneManager::setBuildList(const std::filesystem::path& path) {
    try {
        buildList_ = BuildList::read(path);
        return true;
    } catch (const SceneError& e) {
        world_.log().error(e.what());
        return false;
    }
}

void SceneManager::addScene(std::string name, std::filesystem::path file) {
    // A name added again gets the new file in place, so the list holds at most one entry per name.
    // Requests already queued keep the old file, because their targets are copies.
    for (BuildList::Entry& entry : extraScenes_) {
        if (entry.name == name) {
            entry.file = std::move(file);
            return;
        }
    }
    extraScenes_.push_back({std::move(name), std::move(file)});
}

void SceneManager::removeScene(std::string_view name) {
    std::erase_if(extraScenes_, [&](const BuildList::Entry& entry) { return entry.name == name; });
    removed_.emplace_back(name);
}

SceneId SceneManager::newSceneId() {
    // Taking the larger value keeps the id fresh even when the current scene was set past the
    // counter: with nextScene_ at 3 and a current scene of 5, the id is 6 and the counter becomes
    // 7.
    const SceneId id = std::max<SceneId>(nextScene_, world_.currentScene() + 1);
    nextScene_ = id + 1;
    return id;
}

std::optional<SceneManager::Target> SceneManager::resolve(int buildIndex) const {
    if (const BuildList::Entry* entry = buildList_.at(buildIndex)) {
        return Target{entry->name, entry->file, buildIndex};
    }
    world_.log().error(fmt::format("scenes: no scene with build index {} (the build list has {})",
                                   buildIndex, buildList_.scenes().size()));
    return std::nullopt;
}

std::optional<SceneManager::Target> SceneManager::resolve(std::string_view name) const {
    if (const int index = buildList_.indexOf(name); index >= 0) {
        return Target{std::string(name), buildList_.at(index)->file, index};
    }
    for (const BuildList::Entry& entry : extraScenes_) {
        if (entry.name == name) {
            return Target{entry.name, entry.file, -1};
        }
    }
    world_.log().error(fmt::format("scenes: no scene named \"{}\" in the build list", name));
    return std::nullopt;
}

void SceneManager::loadScene(int buildIndex, LoadMode mode) {
    if (auto target = resolve(buildIndex)) {
        requests_.push_back({std::move(*target), mode});
    }
}

void SceneManager::loadScene(std::string_view name, LoadMode mode) {
    if (auto target = resolve(name)) {
        requests_.push_back({std::move(*target), mode});
    }
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex, LoadMode mode) {
    return startAsync(resolve(buildIndex), mode);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view name, LoadMode mode) {
    return startAsync(resolve(name), mode);
}

std::shared_ptr<AsyncLoad> SceneManager::startAsync(const std::optional<Target>& target,
                                                    LoadMode mode) {
    if (!target) {
        return nullptr;
    }
    auto load = std::make_shared<AsyncLoad>(world_, target->name, target->file, target->buildIndex,
                                            mode, newSceneId());
    asyncLoads_.push_back(load);
    return load;
}

bool SceneManager::openFirstScene() {
    auto target = resolve(0);
    return target && loadNow(*target, LoadMode::Replace);
}

void SceneManager::unloadScene(std::string_view name) {
    unloads_.emplace_back(name);
}

const SceneManager::OpenScene* SceneManager::active() const {
    for (const OpenScene& scene : open_) {
        if (scene.id == world_.currentScene()) {
            return &scene;
        }
    }
    return nullptr;
}

int SceneManager::activeSceneBuildIndex() const {
    const OpenScene* scene = active();
    return scene ? scene->buildIndex : -1;
}

std::string SceneManager::activeSceneName() const {
    const OpenScene* scene = active();
    return scene ? scene->name : std::string();
}

void SceneManager::open(const OpenScene& scene, LoadMode mode) {
    if (mode == LoadMode::Replace) {
        // The list is emptied before the old scenes are destroyed, so active() returns null from
        // here until the new scene is pushed below. The current scene is already the new one when
        // notifyScenesReplaced runs.
        const std::vector<OpenScene> old = std::move(open_);
        open_.clear();
        for (const OpenScene& closing : old) {
            world_.destroyScene(closing.id);
        }
        world_.setCurrentScene(scene.id);
        world_.notifyScenesReplaced();
    }
    open_.push_back(scene);
}

bool SceneManager::loadNow(const Target& target, LoadMode mode) {
    std::optional<SceneFile> plan;
    try {
        plan.emplace(SceneFile::read(target.file));
    } catch (const SceneError& e) {
        world_.log().error(e.what());
        return false;
    }
    // The scene is listed before it is built, so creation steps already find it in openScenes().
    const OpenScene scene{newSceneId(), target.name, target.buildIndex};
    open(scene, mode);
    SceneBuilder::build(world_, *plan, scene.id);
    world_.notifySceneLoaded(scene.id);
    return true;
}

void SceneManager::runUnloads() {
    for (const std::string& name : removed_) {
        for (const auto& load : asyncLoads_) {
            // A negative index marks a scene from outside the build list, so a build-list scene
            // with the same name is left alone. Skipping loads that are done keeps an opened copy
            // from being destroyed.
            if (!load->isDone() && load->buildIndex() < 0 && load->sceneName() == name) {
                world_.destroyScene(load->scene_);
                load->fail();
            }
        }
    }
    removed_.clear();
    std::vector<std::string> names;
    // Swapped out so that an unloadScene call made while a scene is destroyed waits for the next
    // frame instead of changing the list being walked.
    names.swap(unloads_);
    for (const std::string& name : names) {
        auto it = std::find_if(open_.begin(), open_.end(),
                               [&](const OpenScene& s) { return s.name == name; });
        if (it == open_.end()) {
            world_.log().error(fmt::format("scenes: no open scene named \"{}\" to unload", name));
            continue;
        }
        // With A and B open, asking to unload both removes A and refuses B. This keeps open_ from
        // becoming empty, which front() below depends on.
        if (open_.size() == 1) {
            world_.log().error(
                fmt::format("scenes: \"{}\" is the only open scene and stays open", name));
            continue;
        }
        const SceneId id = it->id;
        open_.erase(it);
        world_.destroyScene(id);
        if (world_.currentScene() == id) {
            world_.setCurrentScene(open_.front().id);
        }
    }
}

void SceneManager::advanceAsyncLoads() {
    // Loads activate in the order they were asked for; later ones may build meanwhile.
    bool earlierWaiting = false;
    // Index loop: creation steps that run on activation may start more loads.
    for (std::size_t i = 0; i < asyncLoads_.size(); ++i) {
        // This must be tested before the copy below raises the count: 1 means that only this list
        // holds the load, so no caller is left to allow it.
        if (asyncLoads_[i].use_count() == 1 && !asyncLoads_[i]->allowActivation() &&
            !asyncLoads_[i]->isDone()) {
            drop(*asyncLoads_[i]);
            continue;
        }
        // A copy, not a reference, because a load started during activation can grow the vector
        // and move its elements.
        const std::shared_ptr<AsyncLoad> load = asyncLoads_[i];
        if (load->isDone()) {
            continue;
        }
        try {
            // The budget is objects times passes and applies to each load separately: the default
            // 2000 with four passes gives 8000.
            load->advance(objectsPerFrame_ * SceneBuilder::kPasses);
        } catch (const SceneError& e) {
            world_.log().error(e.what());
            load->fail();
            continue;
        }
        if (!earlierWaiting && load->readyToActivate()) {
            // The load's own scene is not in open_ until now, so a Replace destroys the old scenes
            // and spares what this load has built.
            open({load->scene_, load->sceneName(), load->buildIndex()}, load->mode());
            load->activate();
            world_.notifySceneLoaded(load->scene_);
        }
        // Dropped and failed loads leave by `continue` above, so they hold back nothing.
        earlierWaiting = earlierWaiting || !load->isDone();
    }
    std::erase_if(asyncLoads_, [](const auto& load) { return load->isDone(); });
}

void SceneManager::drop(AsyncLoad& load) {
    world_.log().warning(fmt::format(
        "scenes: dropped the load of \"{}\": its activation is held back and nothing holds it "
        "to allow it",
        load.sceneName()));
    load.fail();
    world_.destroyScene(load.scene_);
}

void SceneManager::endOfFrame() {
    runUnloads();
    std::vector<Request> requests;
    // Requests made while these scenes are built wait for the next frame. Two Replace loads asked
    // for in one frame both run, the second closing the scene of the first.
    requests.swap(requests_);
    for (const Request& request : requests) {
        loadNow(request.target, request.mode);
    }
    advanceAsyncLoads();
}

}  // namespace engine
