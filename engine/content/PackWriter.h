#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/PackCrypto.h"

namespace engine {

/// Builds content packs: a zip archive of the files, their manifest (PackManifest) and the
/// manifest's Ed25519 signature. The same files and key always give the same bytes (entries in
/// the order given, fixed timestamps), so a pack can be rebuilt and compared.
class PackWriter {
  public:
    struct File {
        /// Path inside the pack ("scenes/Forest.json").
        std::string path;
        std::string bytes;
    };

    /// Adds a file; `isScene` lists it among the pack's scenes, in the order added.
    void add(std::string path, std::string bytes, bool isScene);
    /// Adds every file under `folder` (in path order); the ".json" files under its "scenes"
    /// folder are the scenes.
    void addFolder(const std::filesystem::path& folder);

    /// The manifest of what was added.
    std::string manifest() const;
    /// Writes the signed pack to `archive`; throws std::runtime_error when it cannot.
    void write(const std::filesystem::path& archive, const SigningKey& key) const;
    /// Writes an archive of exactly these entries, with no manifest or signature of its own
    /// (tests make broken packs with it).
    static void writeArchive(const std::filesystem::path& archive, const std::vector<File>& files);

    const std::vector<File>& files() const { return files_; }

  private:
    std::vector<File> files_;
    std::vector<std::string> scenes_;
};

}  // namespace engine
