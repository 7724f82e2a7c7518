#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// Bad content in a scene, template or build-list file: which file, where in it (a JSON pointer
/// such as "/objects/3/components/1/fields/LevelTimer"; empty for the whole file) and what is
/// wrong. what() reads "file: path: message".
class SceneError : public std::runtime_error {
  public:
    SceneError(std::string file, std::string path, std::string message);

    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }
    const std::string& message() const { return message_; }

  private:
    std::string file_;
    std::string path_;
    std::string message_;
};

}  // namespace engine
