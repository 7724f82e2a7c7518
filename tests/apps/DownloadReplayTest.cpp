/*
 * Records short runs of the downloadable level in memory and plays them back with verifyReplay, to
 * check that what the content cache told the game during a recording is told again in the replay.
 * The path is record(), which collects encoded frames, then helpers that decode those frames and
 * read their "dl" lists, then verifyReplay on a cache folder of the test's choice. Some tests
 * alter the frames in between: a malformed download record makes verifyReplay throw a ReplayError,
 * while a well-formed one that does not fit the game's calls comes back as a failed VerifyResult.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/zsim/PackServer.h"
#include "apps/zsim/Recording.h"
#include "apps/zsim/Session.h"
#include "engine/content/ContentCache.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "tests/apps/WarmCache.h"
#include "tests/support/PackHttpServer.h"
#include "tests/support/TestPacks.h"

namespace {

using Behaviour = test::PackHttpServer::Behaviour;

const std::filesystem::path kBuildList =
    std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";
const std::string kPackFile = "level3.zip";

/// The downloadable level alone, for a few seconds, on the cache in `cache`.
zsim::RunOptions level3(const std::filesystem::path& cache) {
    zsim::RunOptions options;
    options.buildList = kBuildList;
    options.cacheDir = cache;
    options.scene = "Level3";
    // record() also sizes its list of scripted inputs from this, so a longer run gets a longer
    // list.
    options.seconds = 3.0;
    options.quiet = true;
    return options;
}

/// How a recorded run's download goes, beyond what zsim itself sets up.
struct DownloadRun {
    /// Changes the run's content cache once the session has set it up.
    std::function<void(engine::ContentCache&)> setUp = [](engine::ContentCache&) {};
    /// Called after each recorded frame with the recording so far.
    std::function<void(const zsim::Replay& soFar)> afterFrame = [](const zsim::Replay&) {};
    /// The on-screen buttons pressed before the frame of that index; with any, the run plays
    /// these presses instead of the autopilot.
    std::vector<std::pair<std::size_t, std::string>> presses;
};

/// Records the run in memory, as `zsim --record` writes it.
zsim::Replay record(const zsim::RunOptions& options, const DownloadRun& run) {
    std::ostringstream out;
    zsim::Session session(options, out);
    // Runs before the first frame, so a changed mirror is in place by the time the level asks for
    // its pack.
    run.setUp(session.world().service<engine::ContentCache>());
    if (!run.presses.empty()) {
        // The input as it stands before the run, with nothing added, is the base for the scripted
        // frames.
        const engine::InputState still = session.world().service<engine::Input>().state();
        // One entry per frame at 60 frames a second, plus 60 spare: 3.0 seconds give 180 + 60 =
        // 240 entries.
        std::vector<engine::InputState> inputs(
            static_cast<std::size_t>(options.seconds * 60.0) + 60, still);
        for (const auto& [frame, button] : run.presses) {
            // The press is added to this one frame and not held over into the next. An index past
            // the end of the list makes at() throw instead of losing the press.
            inputs.at(frame).pressed.push_back(button);
        }
        session.replayInputs(std::move(inputs));
    }
    zsim::Replay replay{zsim::recordingHeader(options), {}};
    session.recordFrames([&](const std::string& record) {
        // Stored before afterFrame is called, so the callback sees the frame just played: the size
        // is 1 after the first frame.
        replay.frames.push_back(record);
        run.afterFrame(replay);
        // Frames as long as a device's, about: a download takes the time it takes, and the
        // frames of a run faster than that would all pass before the pack is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return true;
    });
    session.run();
    return replay;
}

/// Mirrors the level's address to `server`, which serves the bundled pack as `behaviour` says.
std::function<void(engine::ContentCache&)> servedBy(test::PackHttpServer& server,
                                                    Behaviour behaviour) {
    server.serve(kPackFile, test::readFile(kBuildList.parent_path() / "packs" / kPackFile),
                 behaviour);
    // The server is captured by reference, so it has to be alive when record() calls this, which
    // happens once, before the run.
    return [&server](engine::ContentCache& cache) {
        // Works on a copy of the current settings and replaces nothing but the mirrors, so the
        // cache folder the session chose stays as it is.
        engine::ContentSettings settings = cache.settings();
        // The game goes on asking for the content server's address; the mirror entry sends those
        // requests to the test's server.
        settings.mirrors = {{zsim::PackServer::kContentServer, server.url("")}};
        cache.setSettings(settings);
    };
}

/// Every frame's download list, in order, with the frame record's number.
std::vector<std::pair<std::uint64_t, nlohmann::json>> downloads(const zsim::Replay& replay) {
    std::vector<std::pair<std::uint64_t, nlohmann::json>> found;
    for (const std::string& record : replay.frames) {
        const zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        // A frame without a "dl" list adds nothing; a frame with several events adds one entry for
        // each, all with the same frame number.
        for (const nlohmann::json& event : frame.meta.value("dl", nlohmann::json::array())) {
            found.emplace_back(frame.meta["f"].get<std::uint64_t>(), event);
        }
    }
    return found;
}

// The states the recording shows for request 0, in order: [done, fromCache, pack, bytes,
// progress, error].
std::vector<nlohmann::json> statesOfTheFirstFetch(const zsim::Replay& replay) {
    std::vector<nlohmann::json> states;
    for (const auto& [frame, event] : downloads(replay)) {
        // The fetch event itself carries the state the game got straight from the call.
        if (event["c"] == "fetch" && event["id"] == 0) {
            states.push_back(event["s"]);
        }
        // Later states arrive as "ch" entries on whatever event comes next, each a pair of request
        // id and new state, so every event is searched for them, not just the fetches.
        for (const nlohmann::json& change : event.value("ch", nlohmann::json::array())) {
            if (change[0] == 0) {
                // The same six-part state as in "s", so callers can read both kinds alike: [0] is
                // done, [2] pack, [3] bytes.
                states.push_back(change[1]);
            }
        }
    }
    return states;
}

// Tells whether some line that the cache logged during the recorded downloads contains `part`. A
// line is kept as [level, text], so the text is element 1.
bool logHas(const zsim::Replay& replay, const std::string& part) {
    for (const auto& [frame, event] : downloads(replay)) {
        for (const nlohmann::json& line : event.value("log", nlohmann::json::array())) {
            if (line[1].get<std::string>().find(part) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// Lists the on-screen buttons pressed in the whole recording, in frame order and with repeats
// kept. A frame may lack "in", or "p" inside it, and then adds nothing.
std::vector<std::string> pressesOf(const zsim::Replay& replay) {
    std::vector<std::string> pressed;
    for (const std::string& record : replay.frames) {
        const zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        if (frame.meta.contains("in") && frame.meta["in"].contains("p")) {
            for (const auto& name : frame.meta["in"]["p"]) {
                pressed.push_back(name);
            }
        }
    }
    return pressed;
}

// Records each case on an empty cache, checks that the download went as the case intends, and then
// verifies the recording on a second empty cache. The checks in the middle matter: without them a
// case could pass although its drop, stop or loss of the server never happened.
TEST(DownloadReplay, ARunThatDownloadsTheLevelPackVerifiesFromAColdCache) {
    const std::uint64_t packBytes =
        std::filesystem::file_size(kBuildList.parent_path() / "packs" / kPackFile);
    // The servers are created before the table because its callbacks refer to them. They are held
    // by pointer so that a callback can destroy one in the middle of a run.
    auto dropping = std::make_unique<test::PackHttpServer>();
    auto gated = std::make_unique<test::PackHttpServer>();
    auto going = std::make_unique<test::PackHttpServer>();
    const struct {
        const char* name;
        DownloadRun run;
        bool getsThePack;
        // Whether a frame must see the download under way (the bundled pack is small enough to
        // arrive from zsim's own server within one frame's poll).
        bool seenUnderWay;
        // A line the cache wrote during the download, "" for none looked for.
        const char* logged;
        std::vector<std::string> presses;
    } cases[] = {
        {"zsim's own server", {}, true, false, "", {}},
        {"a connection dropped half-way and resumed",
         {servedBy(*dropping, Behaviour::DropHalfwayOnce)},
         true,
         true,
         "broke off",
         {}},
        {"stopped and resumed from the loading panel",
         {servedBy(*gated, Behaviour::Gated),
          [&gated](const zsim::Replay& soFar) {
              // Held at 1000 bytes until the loading panel has been stopped and resumed.
              gated->allowBytes(soFar.frames.size() < 20 ? 1000 : 1'000'000);
          },
          {{6, "StopDownloadButton"}, {14, "ResumeDownloadButton"}}},
         true,
         true,
         "",
         {"StopDownloadButton", "ResumeDownloadButton"}},
        {"the server gone mid-download",
         {servedBy(*going, Behaviour::Gated),
          [&going](const zsim::Replay& soFar) {
              // The callback goes on being called after every frame once the server is gone, so it
              // has to return here before using the empty pointer.
              if (!going) {
                  return;
              }
              // The server may send 1000 bytes and no more, which holds the download at a known
              // point.
              going->allowBytes(1000);
              // Gone once a frame has seen the first 1000 bytes.
              const std::vector<nlohmann::json> states = statesOfTheFirstFetch(soFar);
              // Waits until a recorded state shows exactly those 1000 bytes. Taking the server
              // away sooner could leave a recording in which no frame saw the download under way.
              if (!states.empty() && states.back()[3] == 1000) {
                  going.reset();
              }
          }},
         false,
         true,
         "could not fetch the pack",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir recordedCache;
        const zsim::Replay replay = record(level3(recordedCache.path()), c.run);

        const std::vector<nlohmann::json> states = statesOfTheFirstFetch(replay);
        ASSERT_FALSE(states.empty()) << "the level fetched nothing";
        // The first state is the answer to the fetch call itself, before any bytes can have
        // arrived.
        EXPECT_FALSE(states.front()[0].get<bool>()) << "the cache was cold: not done at once";
        const nlohmann::json& last = states.back();
        EXPECT_TRUE(last[0].get<bool>()) << "the download ended within the run";
        EXPECT_EQ(last[2].get<bool>(), c.getsThePack) << last.dump();
        bool midway = false;
        for (const nlohmann::json& s : states) {
            // Under way means some bytes but not all, and not yet done: 1000 bytes of the pack
            // count, while 0 bytes or the full size do not.
            midway = midway || (s[3] > 0 && s[3] < packBytes && !s[0].get<bool>());
        }
        if (c.seenUnderWay) {
            EXPECT_TRUE(midway) << "no frame saw the download under way";
        }
        if (*c.logged) {
            EXPECT_TRUE(logHas(replay, c.logged));
        }
        // The cases that script no presses expect an empty list, so the autopilot must not have
        // pressed a button either.
        EXPECT_EQ(pressesOf(replay), c.presses);

        const test::TempDir replayCache;
        // The replay gets plain level3() options: no setUp runs for it and the case's test server
        // plays no part. The drops, stops and failures it shows the game therefore have to come
        // from the recording.
        const zsim::VerifyResult result = zsim::verifyReplay(replay, level3(replayCache.path()));
        // The message is built just when the check fails, and then there is a first difference to
        // read.
        EXPECT_TRUE(result.ok()) << "frame " << *result.firstDifference << ": " << result.what;
        EXPECT_EQ(result.frames, replay.frames.size());
        // Keeps the test from passing on a replay that compared next to nothing.
        EXPECT_GE(result.digests, 2u);
        // The replay fetched the pack for itself only when the recorded run had one.
        bool replayStoredAPack = false;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(replayCache.path())) {
            // Looks for the stored pack by file name at any depth, so the check does not depend on
            // how the cache lays out its folders.
            replayStoredAPack = replayStoredAPack || entry.path().filename() == "pack.zip";
        }
        EXPECT_EQ(replayStoredAPack, c.getsThePack);
    }
}

}  // namespace

namespace {

/// A cold-cache run of the downloadable level from zsim's own server, recorded.
const zsim::Replay& coldRecording() {
    // Both are made at the first call and shared by the tests that follow, which saves recording
    // the same run again. The result is const; tests that want to alter it work on a copy.
    static const test::TempDir cache;
    static const zsim::Replay replay = record(level3(cache.path()), {});
    return replay;
}

/// The index of the first frame whose record has downloads.
std::size_t firstDownloadFrame(const zsim::Replay& replay) {
    for (std::size_t i = 0; i < replay.frames.size(); ++i) {
        if (zsim::ReplayFrame::decode(replay.frames[i]).meta.contains("dl")) {
            // This is the position in `frames`, which is not to be taken for the frame's own
            // number, kept under "f".
            return i;
        }
    }
    // Marks the test as failed without stopping it, so a valid index still has to be returned.
    ADD_FAILURE() << "the recording has no downloads";
    return 0;
}

/// `replay` with the first frame's download list changed by `change`.
zsim::Replay changedDownloads(const zsim::Replay& replay,
                              const std::function<void(nlohmann::json& list)>& change,
                              std::uint64_t* frameNumber = nullptr) {
    zsim::Replay changed = replay;
    const std::size_t at = firstDownloadFrame(changed);
    zsim::ReplayFrame frame = zsim::ReplayFrame::decode(changed.frames[at]);
    // The callback gets the list by reference and may edit an event or replace the whole value
    // with something that is not a list.
    change(frame.meta["dl"]);
    // A change that sets the list to null means no downloads at all, so the key goes too, as in a
    // frame that never had any.
    if (frame.meta["dl"].is_null()) {
        frame.meta.erase("dl");
    }
    // Frames are stored encoded, so an edit to the decoded one has no effect until it is written
    // back.
    changed.frames[at] = frame.encode();
    // Callers that check where an error is reported ask for the frame's own number, since messages
    // use that and not the index.
    if (frameNumber) {
        *frameNumber = frame.meta["f"];
    }
    return changed;
}

// Breaks one thing at a time in a good recording and expects a ReplayError that names both the
// fault and the frame. Most cases edit l[1], the fetch, because it is the event that carries an
// address and a state.
TEST(DownloadReplay, ADamagedDownloadRecordIsRefusedSayingWhatAndWhere) {
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
        const char* says;
    } cases[] = {
        {"an unknown call", [](nlohmann::json& l) { l[1]["c"] = "download"; },
         "\"download\" is not a call of the content cache"},
        {"no frame", [](nlohmann::json& l) { l[1].erase("f"); }, "\"f\" is missing"},
        {"a state cut short", [](nlohmann::json& l) { l[1]["s"] = {true}; },
         "not [done, fromCache, pack, bytes, progress, error]"},
        {"negative bytes", [](nlohmann::json& l) { l[1]["s"][3] = -5; },
         "its byte count is not a whole number"},
        {"progress past the end", [](nlohmann::json& l) { l[1]["s"][4] = 1.5; },
         "its progress is not a number from 0 to 1"},
        {"a flag that is a number", [](nlohmann::json& l) { l[1]["s"][0] = 1; },
         "its done flag is not true or false"},
        {"log lines that are not a list", [](nlohmann::json& l) { l[1]["log"] = "oops"; },
         "its log lines are not a list"},
        {"a log line of no level",
         [](nlohmann::json& l) {
             // The arrays are spelled out because nlohmann::json reads a braced list of pairs that
             // start with a string as an object: {{"loud", "x"}} would become {"loud": "x"}, not a
             // list holding one log line.
             l[1]["log"] = nlohmann::json::array({nlohmann::json::array({"loud", "x"})});
         },
         "\"loud\" is not a log level"},
        {"not a list at all",
         [](nlohmann::json& l) {
             // Here that reading is wanted: the braces make the object {"c": "ready"}, so the
             // record is no longer a list.
             l = {{"c", "ready"}};
         },
         "the download record is not a list"},
    };
    const zsim::Replay& replay = coldRecording();
    const test::TempDir cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t frame = 0;
        const zsim::Replay damaged = changedDownloads(replay, c.damage, &frame);
        try {
            zsim::verifyReplay(damaged, level3(cache.path()));
            // Reached just when verifyReplay returns normally, that is, when the damage went
            // unnoticed.
            ADD_FAILURE() << "the damaged recording was played";
        } catch (const zsim::ReplayError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            // The blank after the number keeps frame 1 from being found in a message about frame
            // 12.
            EXPECT_NE(what.find("frame " + std::to_string(frame) + " "), std::string::npos) << what;
        }
    }

    // The same through the command line: one line, and the exit status of a bad file.
    const test::TempDir files;
    const std::filesystem::path file = files / "damaged.zrp";
    {
        const zsim::Replay damaged = changedDownloads(replay, cases[0].damage);
        zsim::ReplayWriter writer(file, damaged.header);
        for (const std::string& record : damaged.frames) {
            writer.add(record);
        }
        // The file has to be complete before replayCommand opens it below.
        writer.close();
    }
    std::ostringstream out;
    // The command turns the exception into a printed line and status 2, the same status a usage
    // error gets.
    EXPECT_EQ(zsim::replayCommand(file, level3(cache.path()), true, std::nullopt, out), 2);
    EXPECT_NE(out.str().find("zsim: frame "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(cases[0].says), std::string::npos) << out.str();
}

// These recordings are well formed, so nothing is thrown: the replay runs until the game's calls
// and the recorded ones part, and the result says what was asked and what was recorded.
TEST(DownloadReplay, DownloadsThatTheReplayCannotMatchAreNamedAtTheirFrame) {
    const zsim::Replay& replay = coldRecording();
    const test::TempDir cache;
    const test::TempDir files;
    // A plain file where the replay expects its cache folder, so that no pack can be stored there.
    test::writeFile(files / "not-a-folder", "x");
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::filesystem::path replayCache;
        const char* says;
    } cases[] = {
        {"the calls left out", [](nlohmann::json& l) { l = nullptr; }, cache.path(),
         "the game asked the content cache for a ready; the recording has next a poll"},
        {"another address",
         [](nlohmann::json& l) { l[1]["url"] = "https://content.zombie-survival.invalid/x.zip"; },
         cache.path(),
         "asked the content cache for a fetch of "
         "https://content.zombie-survival.invalid/packs/level3.zip (version 1); the recording "
         "has next a fetch of https://content.zombie-survival.invalid/x.zip"},
        {"a pack this machine cannot have", [](nlohmann::json&) {}, files / "not-a-folder",
         "which the replay could not get: the cache directory cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t frame = 0;
        const zsim::Replay changed = changedDownloads(replay, c.change, &frame);
        const zsim::VerifyResult result = zsim::verifyReplay(changed, level3(c.replayCache));
        // Stops here if the replay passed, since the checks below read a difference that would not
        // exist.
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.what.find("the downloads: "), std::string::npos) << result.what;
        EXPECT_NE(result.what.find(c.says), std::string::npos) << result.what;
        // Just the cases that alter the recording must differ at the altered frame. With the
        // unusable folder the recording is untouched, so the test does not say at which frame the
        // missing pack shows.
        if (c.replayCache == cache.path()) {
            EXPECT_EQ(*result.firstDifference, frame) << result.what;
        }
    }
}

// Makes an older recording out of a new one by taking out what the older kind lacks: the header's
// "contentEvents" mark, the offline option and each frame's "dl" list.
TEST(DownloadReplay, ARecordingMadeBeforeDownloadsWereKeptStillVerifiesOnAWarmCache) {
    zsim::RunOptions options = level3(test::warmPackCache(kBuildList));
    zsim::Replay replay = record(options, {});
    // Makes sure the mark is there to begin with; otherwise erasing it would change nothing and
    // the test would prove little.
    ASSERT_TRUE(replay.header.value("contentEvents", false));
    replay.header.erase("contentEvents");
    replay.header["options"].erase("offline");
    for (std::string& record : replay.frames) {
        zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        frame.meta.erase("dl");
        // `record` refers to the stored string, so this replaces the frame in place.
        record = frame.encode();
    }
    // Uses the same options, and so the same warm cache, as the recording. With no download events
    // to play back, the cache itself has to give the game the answers it gave before.
    const zsim::VerifyResult result = zsim::verifyReplay(replay, options);
    EXPECT_TRUE(result.ok()) << "frame " << *result.firstDifference << ": " << result.what;
    EXPECT_EQ(result.frames, replay.frames.size());
}

}  // namespace
