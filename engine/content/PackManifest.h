#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/PackCrypto.h"

namespace engine {

/// The manifest of a content pack: every file the pack holds (a relative path, its size in bytes
/// and its SHA-256) and which of them are scenes, in order. It is the text the publisher signs,
/// stored in the pack as "manifest.json", beside its Ed25519 signature "manifest.sig":
///
///     {"format": 1,
///      "scenes": ["scenes/Forest.json"],
///      "entries": [{"path": "scenes/Forest.json", "size": 1234, "sha256": "9f86d0..."}]}
///
/// Paths use "/" and stay inside the pack's folder: no empty, "." or ".." part, no leading "/",
/// no "\", ":" or control characters, at most 255 bytes.
struct PackManifest {
    struct Entry {
        std::string path;
        std::uint64_t size = 0;
        Sha256Digest sha256{};
    };

    static constexpr const char* kManifestName = "manifest.json";
    static constexpr const char* kSignatureName = "manifest.sig";

    std::vector<std::string> scenes;
    std::vector<Entry> entries;

    /// Reads and checks a manifest; throws PackError naming the JSON path of what is wrong. An
    /// entry larger than `maxEntryBytes` is refused here, before anything is unpacked.
    static PackManifest parse(std::string_view text, std::uint64_t maxEntryBytes);
    /// The manifest as JSON text (what parse reads back).
    std::string write() const;

    const Entry* find(std::string_view path) const;
    /// Whether `path` is a relative path that stays inside the pack's folder (rules above).
    static bool isSafePath(std::string_view path);
};

}  // namespace engine
