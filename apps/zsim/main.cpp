// zsim: the headless player. With no arguments it plays the bundled campaign with the autopilot.
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/zsim/AdOptions.h"
#include "apps/zsim/BatchRunner.h"
#include "apps/zsim/Session.h"

namespace {

std::filesystem::path defaultBuildList() {
    // The bundled content sits beside the sources; ZSIM_CONTENT points elsewhere.
    if (const char* dir = std::getenv("ZSIM_CONTENT")) {
        return std::filesystem::path(dir) / "build.json";
    }
    return std::filesystem::path(ZSIM_CONTENT_DIR) / "build.json";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "zsim - plays the zombie-survival campaign without a screen. An autopilot picks a "
        "character, opens a level, fights, reaches the exit and presses the panels' buttons.\n"
        "With no subcommand it plays the bundled campaign from the main menu."};
    app.require_subcommand(0, 1);

    zsim::RunOptions options;
    options.buildList = defaultBuildList();
    app.add_option("--seed", options.seed, "random seed; the same seed repeats the run exactly")
        ->capture_default_str();
    app.add_flag("--quiet,-q", options.quiet, "print only the summary");
    app.add_option("--log", options.logFile, "write the whole engine log to this file");
    app.add_option("--content", options.buildList, "the campaign's build list")
        ->check(CLI::ExistingFile)
        ->capture_default_str();
    app.add_option("--prefs", options.prefsFile,
                   "preference store file (default: a fresh in-memory store)");
    app.add_option("--max-seconds", options.maxSeconds, "give up after this much game time")
        ->capture_default_str();
    app.add_flag("--stand-still", options.standStill,
                 "the autopilot stands still and is bitten to death (shows the game over)");
    app.add_flag(
        "--offline", options.offline,
        "no network: a downloadable level shows its error panel unless its pack is cached");
    app.add_option("--cache", options.cacheDir,
                   "content cache folder (default: $XDG_CACHE_HOME, else ~/.cache)");

    // Adverts of the simulated ad networks.
    std::string adsWhen;
    std::string adResult;
    auto checked = [](auto apply, const char* description) {
        return CLI::Validator(
            [apply](std::string& text) {
                ads::AdSimulationOverrides scratch;
                return apply(text, scratch);
            },
            description);
    };
    app.add_option("--ads", adsWhen,
                   "when adverts are ready: ready, never, or after:N seconds (default: as the "
                   "scene says, ready)")
        ->check(checked(zsim::applyAdsOption, "ready|never|after:N"));
    app.add_option("--ad-result", adResult,
                   "what every video reports: finished, skipped or failed (default: as the scene "
                   "says, finished)")
        ->check(checked(zsim::applyAdResultOption, "finished|skipped|failed"));

    CLI::App* scene = app.add_subcommand("scene", "play one scene of the build list for a while");
    std::string sceneName;
    scene->add_option("name", sceneName, "scene name (file stem in the build list)")->required();
    scene->add_option("--seconds", options.seconds, "game seconds to play")->capture_default_str();

    CLI::App* batch =
        app.add_subcommand("batch", "play the campaign on many seeds and print statistics");
    int seeds = 10;
    unsigned jobs = 0;
    batch->add_option("--seeds", seeds, "number of runs (seeds 1..N)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    batch->add_option("--jobs", jobs, "parallel runs (default: one per core)");

    CLI11_PARSE(app, argc, argv);
    if (!adsWhen.empty()) {
        zsim::applyAdsOption(adsWhen, options.adverts);
    }
    if (!adResult.empty()) {
        zsim::applyAdResultOption(adResult, options.adverts);
    }

    if (*batch) {
        return zsim::runBatch(options, seeds, jobs, std::cout) ? 0 : 1;
    }
    if (*scene) {
        options.scene = sceneName;
    }
    zsim::Session session(options, std::cout);
    const zsim::RunResult result = session.run();
    zsim::printSummary(result, std::cout);
    return result.engineErrors == 0 ? 0 : 1;
}
