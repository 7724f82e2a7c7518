#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/zsim/HumanTraits.h"
#include "plugins/ads/AdSimulator.h"

namespace zsim {

/// How one headless run is set up.
struct RunOptions {
    std::uint64_t seed = 1;
    /// The build list of the campaign (index 0 is the main menu).
    std::filesystem::path buildList;
    /// Preference store file; empty: a fresh in-memory store, so runs repeat exactly.
    std::filesystem::path prefsFile;
    /// With a scene name: play only that scene for `seconds` (the autopilot still plays it).
    std::optional<std::string> scene;
    double seconds = 60.0;
    /// The campaign gives up after this much game time.
    double maxSeconds = 900.0;
    /// Print only the summary.
    bool quiet = false;
    /// Write the whole engine log here.
    std::filesystem::path logFile;
    /// The autopilot stands still and lets itself be bitten to death (shows the game over).
    bool standStill = false;
    /// The network counts as unreachable: downloadable levels show their error panel unless
    /// their pack is in the cache.
    bool offline = false;
    /// The content cache; empty: the user's ($XDG_CACHE_HOME, else ~/.cache).
    std::filesystem::path cacheDir;

    // Adverts: what the simulated ad networks answer (--ads, --ad-result), over the scenes'
    // own settings.
    ads::AdSimulationOverrides adverts;

    /// The autopilot plays as a person of this skill, with traits drawn from the seed (--skill);
    /// none: the plain autopilot.
    std::optional<Skill> skill;
};

/// What a run ended with.
struct RunResult {
    int levelsCleared = 0;
    bool cleared = false;
    bool died = false;
    /// Time spent in levels, as the level-clear panels showed it, in seconds.
    double timeSpentSeconds = 0.0;
    int kills = 0;
    std::size_t engineErrors = 0;
    double gameSeconds = 0.0;
    std::string endReason;
    /// Where the player died, each time (a retry may die again).
    struct Death {
        std::string scene;
        float x = 0.0f, z = 0.0f;
    };
    std::vector<Death> deaths;
};

}  // namespace zsim
