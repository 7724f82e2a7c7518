/*
 * Resolves a template name to a live object, going to disk only when the map has no answer. A
 * lookup asks known() first, then lets readFile() add the roots of one file at a time to
 * templates_, asking known() again after each because readFile() returns nothing. The set
 * readFiles_ is shared by both search steps, so a file tried by one is not parsed again by the
 * other.
 */
#include "engine/scene/ResourceStore.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"

namespace engine {

ResourceStore::ResourceStore(World& world)
    : world_(world), scene_(world.service<SceneManager>().newSceneId()) {}

void ResourceStore::setFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

// An entry whose reference yields null looks the same to callers as a missing name.
GameObject* ResourceStore::known(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

GameObject* ResourceStore::load(std::string_view name) {
    if (GameObject* found = known(name)) {
        return found;
    }
    if (folder_.empty()) {
        world_.log().error(fmt::format("resources: no folder set to load \"{}\" from", name));
        return nullptr;
    }
    const std::filesystem::path named = folder_ / (std::string(name) + ".json");
    std::error_code error;
    if (std::filesystem::is_regular_file(named, error)) {
        readFile(named);
        if (GameObject* found = known(name)) {
            return found;
        }
    }
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that can't be opened gives an empty loop, and the search ends
    // in the log message below.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (entry.path().extension() == ".json" && !readFiles_.contains(entry.path())) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes it predictable which file supplies a name that
    // several hold.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        readFile(file);
        if (GameObject* found = known(name)) {
            return found;
        }
    }
    world_.log().error(
        fmt::format("resources: no template named \"{}\" in {}", name, folder_.string()));
    return nullptr;
}

void ResourceStore::readFile(const std::filesystem::path& file) {
    // Marked before parsing, so a file that fails is not tried again.
    if (!readFiles_.insert(file).second) {
        return;
    }
    try {
        const SceneFile templates = SceneFile::read(file);
        const std::vector<ObjectRef> objects =
            SceneBuilder::build(world_, templates, scene_, /*rootsAreTemplates=*/true);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            GameObject* object = objects[i].get();
            // Objects and file entries share indexes: with parents -1, 0, -1, only objects 0 and 2
            // are registered.
            if (!object || templates.objects()[i].parent >= 0) {
                continue;
            }
            if (known(object->name())) {
                world_.log().warning(
                    fmt::format("resources: {} holds a second template named \"{}\"; the first "
                                "one is kept",
                                file.string(), object->name()));
                continue;
            }
            // Assigning also replaces an entry whose reference has gone null, which a plain insert
            // would leave in place.
            templates_.insert_or_assign(object->name(), objects[i]);
        }
    } catch (const SceneError& e) {
        world_.log().error(e.what());
    }
}

}  // namespace engine
