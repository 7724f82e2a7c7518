#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The scenes of the build by index; index 0 is the main menu. Read from a JSON file
/// {"scenes": ["content/scenes/MainMenu.json", ...]} whose paths are relative to the file's
/// folder; a scene's name is its file's stem ("MainMenu").
class BuildList {
  public:
    struct Entry {
        std::string name;
        std::filesystem::path file;
    };

    BuildList() = default;
    explicit BuildList(std::vector<Entry> scenes) : scenes_(std::move(scenes)) {}

    /// Throws SceneError for an unreadable or malformed file, or two scenes of the same name.
    static BuildList read(const std::filesystem::path& path);
    /// `text` is the contents of a build list called `fileLabel` in the folder `folder`.
    static BuildList parse(std::string_view text, const std::string& fileLabel,
                           const std::filesystem::path& folder);

    const std::vector<Entry>& scenes() const { return scenes_; }
    /// The scene at `index`, or nullptr when there is none.
    const Entry* at(int index) const;
    /// The build index of the scene named `name`, or -1.
    int indexOf(std::string_view name) const;

  private:
    std::vector<Entry> scenes_;
};

}  // namespace engine
