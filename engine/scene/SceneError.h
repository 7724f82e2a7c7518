#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace engine {

/// Bad content in a scene, template or build-list file: which file, where in it (a JSON pointer
/// such as "/objects/3/components/1/fields/LevelTimer"; empty for the whole file) and what is
/// wrong, with the line and column of that place when the file's text is known. what() reads
/// "file: path: message (line L, column C)".
class SceneError : public std::runtime_error {
  public:
    SceneError(std::string file, std::string path, std::string message, std::size_t line = 0,
               std::size_t column = 0);

    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }
    const std::string& message() const { return message_; }
    /// 0 where the place is not in a text (the whole file, a file that cannot be read).
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

  private:
    std::string file_;
    std::string path_;
    std::string message_;
    std::size_t line_;
    std::size_t column_;
};

}  // namespace engine
