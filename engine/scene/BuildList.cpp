/*
 * Turns a JSON list of scene paths into an ordered table of named scene files, and looks scenes up
 * in it by index or name. The text is loaded, then checked for its shape and path by path; the
 * first fault found ends the parse with a SceneError that tells where it lies. Position in the
 * array becomes the build index.
 */
#include "engine/scene/BuildList.h"

#include <fmt/format.h>

#include "engine/scene/JsonDocument.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFile.h"

namespace engine {

BuildList BuildList::read(const std::filesystem::path& path) {
    return parse(SceneFile::readText(path), path.string(), path.parent_path());
}

BuildList BuildList::parse(std::string_view text, const std::string& fileLabel,
                           const std::filesystem::path& folder) {
    const JsonDocument document = SceneFile::parseJson(text, fileLabel);
    const JsonDocument::Value root = document.root();
    const auto list = root.find("scenes");
    if (!list || !list->isArray()) {
        throw SceneError(fileLabel, "", "a build list is {\"scenes\": [scene file paths]}");
    }
    // Runs after the lookup, so {"scene": []} is reported as a missing list rather than as an
    // unknown key.
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (root.key(i) != "scenes") {
            throw SceneError(fileLabel, "/" + std::string(root.key(i)),
                             fmt::format("unknown key \"{}\"", root.key(i)));
        }
    }
    std::vector<Entry> scenes;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string at = fmt::format("/scenes/{}", i);
        const JsonDocument::Value scene = (*list)[i];
        if (!scene.isString() || scene.string().empty()) {
            throw SceneError(fileLabel, at, "a scene is the path of its file, a string");
        }
        // Joined and normalised as text, without touching the disk: folder "content" and
        // "../art/A.json" give "art/A.json". An absolute path replaces the folder.
        const std::filesystem::path file =
            (folder / std::string(scene.string())).lexically_normal();
        // "Level/" or "Level/.." names a folder, and would give a scene without a name.
        if (!file.has_filename() || file.filename() == "..") {
            throw SceneError(
                fileLabel, at,
                fmt::format("\"{}\" names a folder, not a scene file", scene.string()));
        }
        // The name drops folder and extension, so "a/Hall.json" and "b/Hall.json" clash as "Hall".
        Entry entry{file.stem().string(), file};
        for (std::size_t j = 0; j < scenes.size(); ++j) {
            if (scenes[j].name == entry.name) {
                throw SceneError(
                    fileLabel, at,
                    fmt::format("a second scene named \"{}\" (also index {})", entry.name, j));
            }
        }
        scenes.push_back(std::move(entry));
    }
    return BuildList(std::move(scenes));
}

const BuildList::Entry* BuildList::at(int index) const {
    // The -1 that indexOf returns for an unknown name ends in nullptr here.
    if (index < 0 || static_cast<std::size_t>(index) >= scenes_.size()) {
        return nullptr;
    }
    return &scenes_[static_cast<std::size_t>(index)];
}

int BuildList::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace engine
