// zsim: the headless player. With no arguments it plays the bundled campaign with the autopilot.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "apps/zsim/AdOptions.h"
#include "apps/zsim/BatchRunner.h"
#include "apps/zsim/ComponentReference.h"
#include "apps/zsim/Recording.h"
#include "apps/zsim/ReplayViewer.h"
#include "apps/zsim/Session.h"

namespace {

// Returned for every mistake on the command line, in place of the various codes CLI11 would give,
// so a script can tell a mistyped call from a run that hit an engine error (1).
constexpr int kUsageStatus = 2;

// Shown below the option list in the help. The statuses here must agree with kUsageStatus and with
// the last return of main.
constexpr const char* kFooter = R"(Exit status:
  0    the run ended without an engine error (batch: none of its runs hit one)
  1    the run hit an engine error, or its build list or scene could not be opened
  2    the command line is wrong: an unknown option, a bad value, a --log file that
       cannot be written, a --prefs path that is a directory
  130  a batch was stopped by SIGINT or SIGTERM (its partial summary is printed)

Environment:
  ZSIM_CONTENT  a folder whose build.json is the default --content
                (unset: the content/ folder of the source tree zsim was built from)

Options may come before or after the subcommand: `zsim batch --seeds 20 --quiet`.)";

// A default path is not put through the ExistingFile check of --content, which sees only a value
// that was given. A missing default shows up later, when Session::run cannot set the build list
// and ends the run at once.
std::filesystem::path defaultBuildList() {
    // The bundled content sits beside the sources; ZSIM_CONTENT points elsewhere.
    if (const char* dir = std::getenv("ZSIM_CONTENT")) {
        return std::filesystem::path(dir) / "build.json";
    }
    return std::filesystem::path(ZSIM_CONTENT_DIR) / "build.json";
}

// Validators see the text as given, before CLI11 converts it (which would wrap "-1" into a
// huge unsigned number, or take "nan" as a number of seconds).
const CLI::Validator kSeed(
    [](const std::string& text) -> std::string {
        // The "0 to " in front is five characters long, which is what the substr(5) below cuts off
        // to leave only the maximum, 18446744073709551615.
        const std::string range = fmt::format("0 to {}", std::numeric_limits<std::uint64_t>::max());
        // Digits only: strtoull by itself would skip leading blanks and accept a sign.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            return "a seed is a whole number from " + range + ", not \"" + text + "\"";
        }
        // strtoull returns the largest value both for 18446744073709551615 itself and for anything
        // above it, so only errno tells them apart. A successful call does not reset errno, hence
        // the zero first.
        errno = 0;
        (void)std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            return "a seed is at most " + range.substr(5) + ", not " + text;
        }
        // For CLI11 an empty string means the value is accepted; any other text is the error
        // message.
        return {};
    },
    "SEED");

const CLI::Validator kPositiveSeconds(
    [](const std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The empty text needs its own test, because strtod then stops at the terminator just as
        // it does after a complete number. A rest such as the "s" of "60s" leaves end short of the
        // terminator. strtod also reads "inf" and "nan", and nan would pass the comparison with 0,
        // so isfinite has to turn them away.
        if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0.0) {
            return "expected a number of seconds above 0, not \"" + text + "\"";
        }
        return {};
    },
    "SECONDS");

// Builds the validator for a count. The bound is captured by value because the validator outlives
// this call.
CLI::Validator wholeNumberFrom(long long least) {
    return CLI::Validator(
        [least](const std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // The upper limit is that of int, since --seeds is stored in one: with a least of 1,
            // "10" and "2147483647" pass, while "0", "3x" and "2147483648" are refused.
            if (text.empty() || *end != '\0' || errno == ERANGE || value < least ||
                value > std::numeric_limits<int>::max()) {
                return fmt::format("expected a whole number, at least {}, not \"{}\"", least, text);
            }
            return {};
        },
        "N");
}

// Only prints and hands back the status; the caller has to return it from main. The message goes
// to stderr, so output piped from stdout stays free of it.
int usageError(const std::string& message) {
    std::cerr << "zsim: " << message << " (see zsim --help)\n";
    return kUsageStatus;
}

// Mistakes in the files named on the command line are found before anything is played.
std::string checkFiles(const zsim::RunOptions& options) {
    // With an error code passed in, is_directory does not throw; a path that does not exist yet
    // simply counts as no directory.
    std::error_code error;
    if (!options.prefsFile.empty() && std::filesystem::is_directory(options.prefsFile, error)) {
        return "--prefs: " + options.prefsFile.string() +
               " is a directory; name the preference file to use";
    }
    if (!options.logFile.empty()) {
        // Opened for appending so that the probe leaves the content of an existing log alone. A
        // log that does not exist yet is created here, even if the run never starts.
        std::ofstream probe(options.logFile, std::ios::app);
        if (!probe) {
            return "--log: cannot write " + options.logFile.string() + ": " + std::strerror(errno);
        }
    }
    return {};
}

}  // namespace

// Binds each option to a local, parses, looks at the named files, then goes through the
// subcommands in turn, each returning its own status. Only `scene` and a call without a subcommand
// get as far as the recording and the plain run at the end.
int main(int argc, char** argv) {
    CLI::App app{
        "zsim - plays the zombie-survival campaign without a screen. An autopilot picks a "
        "character, opens a level, fights, reaches the exit and presses the panels' buttons.\n"
        "With no subcommand it plays the bundled campaign from the main menu."};
    // At most one subcommand directly under zsim, so the branches after parsing need not consider
    // two at once.
    app.require_subcommand(0, 1);
    // Lets an option that a subcommand does not know be matched here, as in `zsim batch --quiet`.
    // It is set before the subcommands are added because they take the setting over from their
    // parent when created.
    app.fallthrough();
    app.footer(kFooter);

    // The build list is filled in before --content is declared, because capture_default_str copies
    // the value held at that moment into the help.
    zsim::RunOptions options;
    options.buildList = defaultBuildList();
    app.add_option("--seed", options.seed, "random seed; the same seed repeats the run exactly")
        ->check(kSeed)
        ->capture_default_str();
    app.add_flag("--quiet,-q", options.quiet, "print only the summary (and no batch progress)");
    app.add_option("--log", options.logFile, "write the whole engine log to this file");
    app.add_option("--content", options.buildList, "the campaign's build list")
        ->check(CLI::ExistingFile)
        ->capture_default_str();
    app.add_option("--prefs", options.prefsFile,
                   "preference store file (default: a fresh in-memory store)");
    app.add_option("--max-seconds", options.maxSeconds, "give up after this much game time")
        ->check(kPositiveSeconds)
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
    // Wraps one of the advert parsers as a validator. The parser writes to a scratch object, so a
    // bad value is reported during parsing while the real options stay untouched until parsing has
    // succeeded.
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

    CLI::App* scene = app.add_subcommand(
        "scene",
        "play one scene of the build list for a while; the run stops when the scene "
        "would change");
    std::string sceneName;
    scene->add_option("name", sceneName, "scene name (file stem in the build list)")->required();
    scene->add_option("--seconds", options.seconds, "game seconds to play")
        ->check(kPositiveSeconds)
        ->capture_default_str();

    CLI::App* components =
        app.add_subcommand("components",
                           "print every component type a scene may use, with its fields and "
                           "operations (the text of docs/components.md)");

    CLI::App* batch =
        app.add_subcommand("batch", "play the campaign on many seeds and print statistics");
    int seeds = 10;
    unsigned jobs = 0;
    batch->add_option("--seeds", seeds, "number of runs (seeds 1..N)")
        ->check(wholeNumberFrom(1))
        ->capture_default_str();
    batch->add_option("--jobs", jobs, "parallel runs (0, the default: one per core)")
        ->check(wholeNumberFrom(0));
    // Scale-out: one shard of the seeds per machine or job, merged afterwards.
    std::string shardText = "0/1";
    // Left empty unless --json is given.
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
    // Optional, so that a request for frame 0 differs from no request at all.
    std::optional<std::size_t> dumpFrame;
    replay->add_option("file", replayFile, "the recording")->required()->check(CLI::ExistingFile);
    replay->add_flag(
        "--verify", verify,
        "re-simulate from the recorded inputs alone (the player's and what the downloads "
        "showed); name the first frame that differs");
    replay->add_option("--frame", dumpFrame,
                       "print what the viewer shows at this frame index (JSON) and stop");

    CLI::App* view =
        app.add_subcommand("view", "write a self-contained HTML page that plays a recording");
    std::filesystem::path pageFile = "replay.html";
    view->add_option("file", replayFile, "the recording")->required()->check(CLI::ExistingFile);
    view->add_option("-o,--output", pageFile, "the page to write")->capture_default_str();

    // Both help requests derive from ParseError, so they must be caught first; otherwise asking
    // for help would end as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    // Comes before the dispatch, so a bad --log or --prefs is refused for every subcommand, even
    // one that plays nothing.
    if (const std::string problem = checkFiles(options); !problem.empty()) {
        return usageError(problem);
    }
    // The validator has already accepted this text, so the result needs no second look. Without
    // the option the overrides keep their defaults and the scenes' own settings hold.
    if (!adsWhen.empty()) {
        zsim::applyAdsOption(adsWhen, options.adverts);
    }
    if (!adResult.empty()) {
        zsim::applyAdResultOption(adResult, options.adverts);
    }

    // The pointer itself is never null; it is the CLI::App behind it that converts to true when
    // its subcommand was given.
    if (*components) {
        zsim::writeComponentReference(std::cout);
        return 0;
    }
    if (*view) {
        return zsim::viewCommand(replayFile, pageFile, std::cout);
    }
    if (*replay) {
        return zsim::replayCommand(replayFile, options, verify, dumpFrame, std::cout);
    }

    // The IsMember check lets only the three listed words reach parseSkill.
    if (!skillText.empty()) {
        options.skill = zsim::parseSkill(skillText);
    }
    // Must stand before the test for batch: merge is a subcommand of batch, so `zsim batch merge`
    // marks both as given and would otherwise start playing seeds.
    if (*merge) {
        return zsim::mergeCommand(shardFiles, std::cout);
    }
    if (*batch) {
        try {
            // The shard text has no validator, so it is parsed inside the try, where a BatchError
            // becomes a usage error with status 2. The default "0/1" is the single shard that
            // holds all the seeds.
            const zsim::Shard shard = zsim::Shard::parse(shardText);
            // Progress goes to stderr, apart from the statistics on stdout, along with whether
            // stderr is a terminal.
            const zsim::BatchProgress progress{&std::cerr, isatty(STDERR_FILENO) == 1};
            return zsim::runBatch(options, seeds, jobs, shard, jsonFile, std::cout, progress);
        } catch (const zsim::BatchError& e) {
            return usageError(e.what());
        }
    }
    // A scene name makes Session play that scene alone and stop after options.seconds instead of
    // options.maxSeconds.
    if (*scene) {
        options.scene = sceneName;
    }
    if (!recordFile.empty()) {
        // The page is made from the finished recording, so it is written only if recording
        // returned 0; any other status is passed on as it is. As --page needs --record, a page is
        // not asked for without a recording.
        const int status = zsim::recordCommand(options, recordFile, std::cout);
        return status != 0 || recordPage.empty()
                   ? status
                   : zsim::viewCommand(recordFile, recordPage, std::cout);
    }
    zsim::Session session(options, std::cout);
    const zsim::RunResult result = session.run();
    zsim::printSummary(result, std::cout);
    // A named scene that could not be opened also ends with 1, since Session::run then reports at
    // least one engine error.
    return result.engineErrors == 0 ? 0 : 1;
}
