// zsim: the headless player. With no arguments it plays the bundled campaign with the autopilot.
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/zsim/AdOptions.h"
#include "apps/zsim/BatchRunner.h"
#include "apps/zsim/Recording.h"
#include "apps/zsim/ReplayViewer.h"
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
    // Scale-out: one shard of the seeds per machine or job, merged afterwards.
    std::string shardText = "0/1";
    std::filesystem::path jsonFile;
    batch
        ->add_option("--shard", shardText,
                     "play only shard I of N of the seeds (I counted from 0, e.g. a job index)")
        ->capture_default_str();
    batch->add_option("--json", jsonFile, "write one JSON line per run to this file");
    CLI::App* merge = batch->add_subcommand(
        "merge", "print the figures of shard files together, as one batch would");
    std::vector<std::filesystem::path> shardFiles;
    merge->add_option("files", shardFiles, "the --json files of the shards")
        ->required()
        ->check(CLI::ExistingFile);
    // Options of the run (--skill, --seed...) may also follow `batch`.
    batch->fallthrough();
    std::string skillText;
    app.add_option("--skill", skillText,
                   "play as a person: novice, average or expert, with reaction time, aim error, "
                   "route choice and hesitation drawn from the seed (default: the plain "
                   "autopilot)")
        ->check(CLI::IsMember({"novice", "average", "expert"}));

    // Recordings: --record, and the replay subcommand that checks or inspects one.
    std::filesystem::path recordFile;
    app.add_option("--record", recordFile,
                   "write a replay of the run to this file (see `zsim view` and `zsim replay`)");
    std::filesystem::path recordPage;
    app.add_option("--page", recordPage,
                   "with --record: also write the page that plays it (as `zsim view` does)")
        ->needs("--record");
    CLI::App* replay = app.add_subcommand(
        "replay", "play a recording's inputs again and check that the run repeats bit for bit");
    std::filesystem::path replayFile;
    bool verify = false;
    std::optional<std::size_t> dumpFrame;
    replay->add_option("file", replayFile, "the recording")->required()->check(CLI::ExistingFile);
    replay->add_flag("--verify", verify,
                     "re-simulate from the inputs alone; name the first frame that differs");
    replay->add_option("--frame", dumpFrame,
                       "print what the viewer shows at this frame index (JSON) and stop");

    CLI::App* view =
        app.add_subcommand("view", "write a self-contained HTML page that plays a recording");
    std::filesystem::path pageFile = "replay.html";
    view->add_option("file", replayFile, "the recording")->required()->check(CLI::ExistingFile);
    view->add_option("-o,--output", pageFile, "the page to write")->capture_default_str();

    CLI11_PARSE(app, argc, argv);
    if (!adsWhen.empty()) {
        zsim::applyAdsOption(adsWhen, options.adverts);
    }
    if (!adResult.empty()) {
        zsim::applyAdResultOption(adResult, options.adverts);
    }

    if (*view) {
        return zsim::viewCommand(replayFile, pageFile, std::cout);
    }
    if (*replay) {
        return zsim::replayCommand(replayFile, options, verify, dumpFrame, std::cout);
    }

    if (!skillText.empty()) {
        options.skill = zsim::parseSkill(skillText);
    }
    if (*merge) {
        return zsim::mergeCommand(shardFiles, std::cout);
    }
    if (*batch) {
        try {
            const zsim::Shard shard = zsim::Shard::parse(shardText);
            return zsim::runBatch(options, seeds, jobs, shard, jsonFile, std::cout) ? 0 : 1;
        } catch (const zsim::BatchError& e) {
            std::cerr << "zsim: " << e.what() << "\n";
            return 2;
        }
    }
    if (*scene) {
        options.scene = sceneName;
    }
    if (!recordFile.empty()) {
        const int status = zsim::recordCommand(options, recordFile, std::cout);
        return status != 0 || recordPage.empty()
                   ? status
                   : zsim::viewCommand(recordFile, recordPage, std::cout);
    }
    zsim::Session session(options, std::cout);
    const zsim::RunResult result = session.run();
    zsim::printSummary(result, std::cout);
    return result.engineErrors == 0 ? 0 : 1;
}
