#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace test {

/// A fresh folder for the files of one test, removed afterwards. Named after the running test
/// and the process, so tests run in parallel processes never share one.
class SceneTestFiles {
  public:
    SceneTestFiles() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        root_ = std::filesystem::temp_directory_path() /
                ("zs_scene_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~SceneTestFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SceneTestFiles(const SceneTestFiles&) = delete;
    SceneTestFiles& operator=(const SceneTestFiles&) = delete;

    /// Writes `text` to `relative` under the folder (making its folders) and returns its path.
    std::filesystem::path write(const std::string& relative, std::string_view text) const {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

}  // namespace test
