#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/PackCrypto.h"
#include "engine/content/PackManifest.h"

namespace engine {

class World;

/// What a pack may weigh before it is refused.
struct PackLimits {
    /// The archive as fetched, and every file in it once unpacked.
    std::uint64_t maxPackBytes = 64'000'000;
    /// All files of the pack together once unpacked (a small archive must not unpack to gigabytes).
    std::uint64_t maxUnpackedBytes = 256'000'000;
};

/// An opened content pack: a zip archive of scene files and a signed manifest (PackManifest),
/// checked whole and unpacked into a folder of its own before anything of it is used.
///
/// Opening refuses, with a PackError that says why in one line: an archive over the limits, one
/// that libzip cannot read (truncated, damaged), a missing or untrusted signature, a manifest
/// that does not parse, an entry that is a link, whose path would land outside the folder, that
/// the manifest does not list or lists with another size or digest, and a listed file that is
/// missing. Only then are the files written, from the very bytes that were checked.
///
/// The content cache opens packs; a pack's scenes can be loaded by name (each path's file stem)
/// through the scene manager until the pack is unloaded.
class ContentPack {
  public:
    /// Checks `archive` against `trustedKeys` and unpacks it into `folder` (emptied first).
    static std::shared_ptr<ContentPack> open(const std::filesystem::path& archive,
                                             const std::filesystem::path& folder,
                                             const std::vector<PublicKey>& trustedKeys,
                                             const PackLimits& limits);
    ~ContentPack();
    ContentPack(const ContentPack&) = delete;
    ContentPack& operator=(const ContentPack&) = delete;

    /// True while the pack holds scenes and has not been unloaded.
    bool isSceneBundle() const { return !unloaded_ && !manifest_.scenes.empty(); }
    /// The paths of its scenes inside the pack, in the manifest's order; empty once unloaded.
    std::vector<std::string> scenePaths() const;
    const PackManifest& manifest() const { return manifest_; }
    /// Where the files were unpacked.
    const std::filesystem::path& folder() const { return folder_; }
    /// Size of the archive in bytes.
    std::uint64_t archiveBytes() const { return archiveBytes_; }

    /// Makes its scenes loadable by name in `world` (the content cache does this).
    void attach(World& world);
    /// Destroys every open scene that was loaded from the pack, with all its objects (at the end
    /// of this frame), and forgets its scenes; the pack is of no further use.
    void unload();
    bool unloaded() const { return unloaded_; }
    /// The world is going away: unloading has nothing left to do.
    void detach() { world_ = nullptr; }

    /// The scene name of a path inside a pack: its file name without directories or extension.
    static std::string sceneName(const std::string& path);

  private:
    ContentPack() = default;

    PackManifest manifest_;
    std::filesystem::path folder_;
    std::uint64_t archiveBytes_ = 0;
    World* world_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace engine
