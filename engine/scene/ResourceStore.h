#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Service.h"

namespace engine {

/// The named-resource store: templates loaded by name from a folder of template files. Each file
/// is in the scene format (docs/scene-format.md); every root object in it is a template (its
/// "template" flag is implied) and the resource's name is the root's name. Obtain it with
/// world.service<ResourceStore>().
///
/// Files are read lazily: load("Name") first reads "Name.json" in the folder, then, if that file
/// is missing or holds no such root, the other files in name order until one does. Each file is
/// read once; a bad file is reported once in the engine log. The templates live in a hidden
/// scene of their own, which scene changes never destroy.
class ResourceStore : public Service {
  public:
    explicit ResourceStore(World& world);

    /// Where the template files are. Templates already loaded stay available.
    void setFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return folder_; }

    /// The template named `name` (copy it with instantiate()), or nullptr with an error in the
    /// engine log when no file of the folder holds one.
    GameObject* load(std::string_view name);

    /// The hidden scene that holds the templates.
    SceneId scene() const { return scene_; }

  private:
    GameObject* known(std::string_view name) const;
    void readFile(const std::filesystem::path& file);

    World& world_;
    std::filesystem::path folder_;
    SceneId scene_;
    std::map<std::string, ObjectRef, std::less<>> templates_;
    std::set<std::filesystem::path> readFiles_;
};

}  // namespace engine
