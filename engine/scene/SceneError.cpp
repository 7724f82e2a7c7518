/*
 * Composes the one-line text of a scene error from its parts and stores the parts for callers that
 * need them singly.
 */
#include "engine/scene/SceneError.h"

#include <utility>

namespace engine {

namespace {
std::string describe(const std::string& file, const std::string& path, const std::string& message,
                     std::size_t line, std::size_t column) {
    std::string text = file;
    text += ": ";
    if (!path.empty()) {
        text += path;
        text += ": ";
    }
    text += message;
    if (line > 0) {
        text += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
    }
    return text;
}
}  // namespace

// The base class is initialised before the members, so describe() reads the strings while they are
// still whole and the moves come after.
SceneError::SceneError(std::string file, std::string path, std::string message, std::size_t line,
                       std::size_t column)
    : std::runtime_error(describe(file, path, message, line, column)),
      file_(std::move(file)),
      path_(std::move(path)),
      message_(std::move(message)),
      line_(line),
      column_(column) {}

}  // namespace engine
