// Build lists from untrusted bytes: a list that reads must hold what its text says (every scene's
// name is its file's stem, names unique, indices and names agree) and one that does not read must
// fail with a SceneError and nothing else. No scene file is opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/scene/BuildList.h"
#include "engine/scene/SceneError.h"

namespace {

// What the reference reader makes of `text`: the scene paths when it is a build list by the
// rules of the format, else nothing. Only a list that reads is compared with it, as our reader
// may refuse more (limits, duplicate keys) than the reference does.
bool referenceScenes(std::string_view text, std::vector<std::string>& scenes) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (!json.is_object() || json.size() != 1 || !json.contains("scenes") ||
        !json["scenes"].is_array()) {
        return false;
    }
    for (const auto& scene : json["scenes"]) {
        if (!scene.is_string() || scene.get<std::string>().empty()) {
            return false;
        }
        scenes.push_back(scene.get<std::string>());
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = "content/scenes";
    engine::BuildList list;
    try {
        list = engine::BuildList::parse(text, "fuzz.json", folder);
    } catch (const engine::SceneError& e) {
        // The error names the file it is about.
        if (std::string_view(e.what()).find("fuzz.json") == std::string_view::npos) {
            std::abort();
        }
        return 0;
    }
    std::vector<std::string> expected;
    if (text.find('\0') == std::string_view::npos &&
        (!referenceScenes(text, expected) || expected.size() != list.scenes().size())) {
        std::abort();
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.scenes().size(); ++i) {
        const engine::BuildList::Entry& entry = list.scenes()[i];
        const int index = static_cast<int>(i);
        if (entry.name.empty() || entry.name != entry.file.stem().string() ||
            !names.insert(entry.name).second || list.indexOf(entry.name) != index ||
            list.at(index) != &entry) {
            std::abort();
        }
        if (!expected.empty() && entry.file != (folder / expected[i]).lexically_normal()) {
            std::abort();
        }
    }
    if (list.at(-1) != nullptr || list.at(static_cast<int>(list.scenes().size())) != nullptr) {
        std::abort();
    }
    return 0;
}
