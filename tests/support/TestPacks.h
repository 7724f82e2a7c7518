#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/content/ContentSettings.h"
#include "engine/content/PackCrypto.h"
#include "engine/content/PackWriter.h"

namespace test {

/// A folder of its own under the temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

/// A throw-away Ed25519 key; different `n`, different key.
engine::SigningKey testKey(std::uint8_t n = 1);
/// Content settings for a test: the cache in `cache`, trusting testKey(1) alone, short timeouts.
engine::ContentSettings testSettings(const std::filesystem::path& cache);

/// A one-object scene file whose object is named `objectName`.
std::string sceneText(const std::string& objectName);
/// A pack holding one scene at `scenePath`, signed with `key`.
engine::PackWriter scenePackWriter(const std::string& scenePath,
                                   const std::string& objectName = "PackTree");
/// The bytes of that pack, written through a file in `dir`.
std::string packBytes(const engine::PackWriter& writer, const engine::SigningKey& key,
                      const std::filesystem::path& dir);

/// A pack signed with testKey(1) whose scene "scenes/Forest.json" was changed after signing (one
/// byte, same size).
std::string tamperedPackBytes(const std::filesystem::path& dir);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace test
