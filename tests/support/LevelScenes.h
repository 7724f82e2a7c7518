#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/World.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/SceneManager.h"

namespace test {

/// A build of small scene files in a temporary folder: "MainMenu" (build index 0), "Level1",
/// "Level2", and "Level3" outside the build list order that tests name by name. Each scene holds
/// `markersPerScene` empty objects named "<scene> marker <i>", so a test can tell which scene is
/// open and an asynchronous load built one object per frame spreads over several frames.
class LevelScenes {
  public:
    static constexpr int kMenuIndex = 0;
    static constexpr int kLevel1Index = 1;
    static constexpr int kLevel2Index = 2;
    static constexpr int kLevel3Index = 3;

    explicit LevelScenes(engine::World& world, int markersPerScene = 4) : world_(world) {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  fmt::format("zs-level-scenes-{}-{}", ::getpid(), counter++);
        std::filesystem::create_directories(folder_);
        std::vector<engine::BuildList::Entry> entries;
        for (const char* name : {"MainMenu", "Level1", "Level2", "Level3"}) {
            entries.push_back({name, writeScene(name, markersPerScene)});
        }
        scenes().setBuildList(engine::BuildList(std::move(entries)));
    }
    ~LevelScenes() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    LevelScenes(const LevelScenes&) = delete;
    LevelScenes& operator=(const LevelScenes&) = delete;

    engine::SceneManager& scenes() { return world_.service<engine::SceneManager>(); }

    /// Opens the scene at `buildIndex` in place of everything (one frame); new objects then go
    /// to it.
    void open(int buildIndex) {
        scenes().loadScene(buildIndex);
        world_.step(1.0f / 60.0f);
    }

    /// Replaces the contents of the scene file `name` (one of the four) with `json`.
    void setSceneText(const std::string& name, const std::string& json) {
        std::ofstream(folder_ / (name + ".json")) << json;
    }

    /// The first marker of the scene `name`, or nullptr when that scene is not open.
    engine::GameObject* marker(const std::string& name) const {
        return world_.find(name + " marker 0");
    }

  private:
    std::filesystem::path writeScene(const std::string& name, int markers) {
        std::string objects;
        for (int i = 0; i < markers; ++i) {
            objects += fmt::format("{}{{\"id\": \"m{}\", \"name\": \"{} marker {}\"}}",
                                   i == 0 ? "" : ", ", i, name, i);
        }
        const auto file = folder_ / (name + ".json");
        std::ofstream(file) << "{\"objects\": [" << objects << "]}";
        return file;
    }

    engine::World& world_;
    std::filesystem::path folder_;
};

}  // namespace test
