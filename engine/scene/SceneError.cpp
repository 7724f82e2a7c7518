#include "engine/scene/SceneError.h"

#include <utility>

namespace engine {

namespace {
std::string describe(const std::string& file, const std::string& path, const std::string& message) {
    std::string text = file;
    text += ": ";
    if (!path.empty()) {
        text += path;
        text += ": ";
    }
    text += message;
    return text;
}
}  // namespace

SceneError::SceneError(std::string file, std::string path, std::string message)
    : std::runtime_error(describe(file, path, message)),
      file_(std::move(file)),
      path_(std::move(path)),
      message_(std::move(message)) {}

}  // namespace engine
