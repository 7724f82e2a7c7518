/*
 * Picks the folder packs are cached in from the environment, and builds the two built-in public
 * keys from their hexadecimal text.
 */
#include "engine/content/ContentSettings.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {
// Dereferences the result unchecked, so it takes only literals of exactly 64 hexadecimal digits.
PublicKey key(const char* hex) {
    return *fromHex32(hex);
}
}  // namespace

void ContentSettings::trustDevelopmentKey() {
    const PublicKey development = developmentKey();
    // Looking first keeps a repeated call from listing the key twice.
    if (std::find(trustedKeys.begin(), trustedKeys.end(), development) == trustedKeys.end()) {
        trustedKeys.push_back(development);
    }
}

std::filesystem::path ContentSettings::defaultCacheDirectory() {
    const std::filesystem::path app = std::filesystem::path("zombie-survival") / "packs";
    // A variable that is set but empty counts as unset; used as it is, it would give a path
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / app;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".cache" / app;
    }
    return std::filesystem::temp_directory_path() / "zombie-survival-cache" / "packs";
}

PublicKey ContentSettings::publisherKey() {
    // The publisher keeps the private half; it is not in this repository.
    return key("f41f4f5634d3809c8561d76a50d0375adf243196931c3ca629c67efc074edf9b");
}

PublicKey ContentSettings::developmentKey() {
    return key("6570200e4e4cfbb5d432b3289713746e26b9738ce3e605176fb057018447c661");
}

}  // namespace engine
