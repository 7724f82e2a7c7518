#pragma once

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "apps/zsim/Session.h"
#include "tests/support/TestPacks.h"

namespace test {

/// A content cache that already holds the level packs, filled by one campaign on `buildList`:
/// how many frames a download takes is up to the machine, so runs compared with each other take
/// the packs from here.
inline const std::filesystem::path& warmPackCache(const std::filesystem::path& buildList) {
    static const TempDir cache;
    static const bool warmed = [&] {
        zsim::RunOptions options;
        options.buildList = buildList;
        options.cacheDir = cache.path();
        options.quiet = true;
        std::ostringstream out;
        return zsim::Session(options, out).run().levelsCleared > 0;
    }();
    EXPECT_TRUE(warmed) << "the campaign that fills the cache cleared no level";
    return cache.path();
}

}  // namespace test
