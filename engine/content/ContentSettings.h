#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/ContentPack.h"
#include "engine/content/PackCrypto.h"

namespace engine {

/// How the content cache fetches, checks and stores packs.
struct ContentSettings {
    /// Where packs are kept: $XDG_CACHE_HOME/zombie-survival/packs, else
    /// ~/.cache/zombie-survival/packs (a folder in the temporary directory without a home).
    std::filesystem::path cacheDirectory = defaultCacheDirectory();
    /// Keys whose signatures are trusted: the publisher's alone unless a run adds another (the
    /// development key, trustDevelopmentKey).
    std::vector<PublicKey> trustedKeys{publisherKey()};
    PackLimits limits;
    /// Tries per download, the first included; a dropped connection resumes with a range
    /// request, or starts over when the server cannot resume.
    int maxAttempts = 4;
    double connectTimeoutSeconds = 10.0;
    /// A transfer that receives nothing for this long counts as dropped.
    double stallTimeoutSeconds = 15.0;
    /// Bytes one download may take in one frame's poll; 0: no limit. The poll's cost on the main
    /// thread grows with the bytes it takes (see bench/content_bench), so a limit bounds it, at
    /// the price of speed: 64 KB a frame caps a download near 3.8 MB/s at 60 frames a second.
    std::uint64_t maxBytesPerFrame = 0;
    /// Address prefixes fetched from elsewhere ({from, to}): the headless player serves the
    /// bundled packs locally this way. The cache still keys packs by the address asked for.
    std::vector<std::pair<std::string, std::string>> mirrors;

    /// Adds the development key to the trusted keys (never done by default).
    void trustDevelopmentKey();

    static std::filesystem::path defaultCacheDirectory();
    /// The publisher's public key, the one key trusted by default.
    static PublicKey publisherKey();
    /// The public half of the project's development key (content/packs/DEVELOPMENT-KEY.pem),
    /// which signs the bundled and test packs.
    static PublicKey developmentKey();
};

}  // namespace engine
