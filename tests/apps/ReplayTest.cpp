/*
 * Checks that a campaign run is fixed by its seed and that a recording plays back to the same run
 * from its inputs. The first tests compare the digests of whole runs, within one process and
 * across forked ones, and the class-wide values that a new session must reset. The later ones
 * record a run to a temporary file, read it back and verify it, alter it, damage it or look
 * through its frames. The campaign options they share point at one warmed pack cache, so download
 * times cannot make two runs differ.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/zsim/Recording.h"
#include "apps/zsim/Session.h"
#include "game/ads/AdsManager.h"
#include "game/ads/menu_ads.h"
#include "game/enemies/ZombieAI.h"
#include "game/level/GameController.h"
#include "game/scripting/PriorityHudMarker.h"
#include "plugins/shooter/WeaponManager.h"
#include "tests/apps/WarmCache.h"

namespace {

const std::filesystem::path kBuildList =
    std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";

// The first call in a process also plays a whole campaign to fill the pack cache; later calls get
// the same folder back.
zsim::RunOptions campaign(std::uint64_t seed) {
    zsim::RunOptions options;
    options.seed = seed;
    options.buildList = kBuildList;
    options.cacheDir = test::warmPackCache(kBuildList);
    options.quiet = true;
    return options;
}

// The digests a run takes, one a second of game time.
std::vector<std::string> digestsOf(const zsim::RunOptions& options) {
    std::ostringstream out;
    zsim::Session session(options, out);
    std::vector<std::string> digests;
    session.recordFrames([&](const std::string& record) {
        const zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        // Just some of the frames carry a digest; the others are passed over, so the list is in
        // run order but shorter than the recording.
        if (frame.meta.contains("digest")) {
            digests.push_back(frame.meta["digest"]);
        }
        return true;
    });
    session.run();
    return digests;
}

// The process id keeps test processes running side by side out of each other's files. Within a
// process the name alone tells files apart.
std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           (name + "-" + std::to_string(getpid()) + ".zrp");
}

TEST(Determinism, TheSameSeedGivesTheSameDigestsTwiceInOneProcess) {
    const auto first = digestsOf(campaign(3));
    const auto second = digestsOf(campaign(3));
    // Without this, two runs that ended at once would agree on an empty or very short list.
    ASSERT_GT(first.size(), 30u) << "a campaign lasts most of a minute";
    EXPECT_EQ(first, second);
    EXPECT_NE(digestsOf(campaign(4)), first) << "another seed plays another run";
}

TEST(Determinism, TheSameSeedGivesTheSameDigestsInTwoProcesses) {
    // Each child plays the run in a fresh process and sends its digests back.
    auto inChild = [](std::uint64_t seed) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string text;
            for (const std::string& d : digestsOf(campaign(seed))) {
                text += d + "\n";
            }
            // A text larger than the pipe holds makes this write wait until the parent reads,
            // which it does while the child is still running.
            [[maybe_unused]] const auto n = write(fds[1], text.data(), text.size());
            // Leaves at once: a plain return would carry the child on into the rest of the test,
            // and exit would run static destructors and flush buffers copied from the parent.
            _exit(0);
        }
        // The parent's copy of the write end must go first. While it is open, read never reports
        // the end of the data and the loop below would hang.
        close(fds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        // Waits after the pipe is drained; the other way round, a child blocked on a full pipe and
        // a waiting parent would hold each other up.
        waitpid(pid, &status, 0);
        std::vector<std::string> digests;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            digests.push_back(line);
        }
        return digests;
    };
    const auto a = inChild(9);
    const auto b = inChild(9);
    // Two children that sent nothing would otherwise compare as equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // This process has played other runs already: the game's class-wide values start afresh.
    EXPECT_EQ(digestsOf(campaign(9)), a);
}

// The game's class-wide values, as a run leaves them.
auto classWideValues() {
    // make_tuple copies the values, so a tuple taken earlier keeps the old ones while a run
    // changes the originals.
    return std::make_tuple(GameController::zombieKill, ZombieAI::TempCounter,
                           PriorityHudMarker::priorityValueStatic, shooter::WeaponManager::shoot,
                           AdsManager::Instantiated(), AdsManager::Destroyed(),
                           menu_ads::displayedOnce);
}

TEST(Determinism, ASecondRunInOneProcessStartsFromTheValuesTheFirstStartedFrom) {
    std::ostringstream out;
    zsim::Session first(campaign(5), out);
    // Taken after the session is built and before it runs: these are the values a run starts from,
    // and the ones the second session has to restore.
    const auto atStart = classWideValues();
    first.run();
    // If the run left them all alone, the last comparison would hold even with nothing reset.
    ASSERT_NE(classWideValues(), atStart) << "the campaign moved none of them";
    // The first run's world is still there when the second starts.
    zsim::Session second(campaign(5), out);
    EXPECT_EQ(classWideValues(), atStart);
}

TEST(Replay, ARecordingVerifiesFromItsInputsAlone) {
    const auto file = tempFile("verifies");
    std::ostringstream out;
    const zsim::RunResult run = zsim::recordRun(campaign(2), file, out);
    ASSERT_TRUE(run.cleared) << run.endReason;
    const zsim::Replay replay = zsim::Replay::read(file);
    EXPECT_EQ(replay.header["options"]["seed"], 2);
    // The options say seed 1 while the recording was made with seed 2. As another seed plays
    // another run, this verifies only if the seed comes from the recording.
    const zsim::VerifyResult result = zsim::verifyReplay(replay, campaign(1));
    // The message is built only on failure, so firstDifference is not dereferenced when there is
    // none.
    EXPECT_TRUE(result.ok()) << "frame " << *result.firstDifference << ": " << result.what;
    // The check went through the whole recording and did not stop early.
    EXPECT_EQ(result.frames, replay.frames.size());
    EXPECT_GT(result.digests, 30u);
    // A minute of the campaign at 60 frames a second stays small.
    EXPECT_LT(std::filesystem::file_size(file), 3'000'000u);
    std::filesystem::remove(file);
}

// The autopilot looks along rays at the zombies while it plays, and a replay has no autopilot:
// its looking must leave the physics as it found it. These runs are ones whose autopilot looked
// in frames where colliders had just joined (a ragdoll's parts on a kill); placing them for its
// rays changed the order Bullet met them in, and the replay parted from the run in the last bits
// of a corpse's pose, at frame 1546 and 4364.
TEST(Replay, ARunReplaysAlthoughItsAutopilotLookedAtCollidersThatHadJustJoined) {
    const std::vector<std::pair<std::uint64_t, zsim::Skill>> runs = {
        {77, zsim::Skill::Novice},
        {70, zsim::Skill::Average},
    };
    for (const auto& [seed, skill] : runs) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto file = tempFile("looked");
        // Seed and skill are set for the recording alone; the verification below gets neither of
        // them.
        zsim::RunOptions options = campaign(seed);
        options.skill = skill;
        std::ostringstream out;
        zsim::recordRun(options, file, out);
        const zsim::Replay replay = zsim::Replay::read(file);
        const zsim::VerifyResult result = zsim::verifyReplay(replay, campaign(1));
        EXPECT_TRUE(result.ok()) << "frame " << *result.firstDifference << ": " << result.what;
        // Beyond 4364, the later of the two frames named above, so a run that has become shorter
        // cannot pass without reaching them.
        EXPECT_GT(result.frames, 4400u) << "the run reaches the frames where it parted";
        std::filesystem::remove(file);
    }
}

TEST(Replay, AChangedInputIsCaughtAtItsFrame) {
    const auto file = tempFile("changed");
    std::ostringstream out;
    zsim::recordRun(campaign(2), file, out);
    zsim::Replay replay = zsim::Replay::read(file);
    std::filesystem::remove(file);
    // Push the stick the other way in a frame of the first level where the player walks.
    std::optional<std::uint64_t> changedFrame;
    // By reference, since the altered record has to replace the one in the replay.
    for (std::string& record : replay.frames) {
        zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        // Each contains comes before the indexing that relies on it: on a non-const json, [] with
        // an absent key would insert a null. Not all frames hold an axis.
        if (frame.meta["t"] < 10.0 || !frame.meta.contains("in") ||
            !frame.meta["in"].contains("a") || !frame.meta["in"]["a"].contains("Horizontal")) {
            continue;
        }
        const float x = frame.meta["in"]["a"]["Horizontal"];
        // Turning round a slight push would hardly change the run. A value of 0.2 is passed over,
        // while 0.8 becomes -0.8, a clear change of direction.
        if (std::abs(x) < 0.3f) {
            continue;
        }
        frame.meta["in"]["a"]["Horizontal"] = -x;
        // The frame is a decoded copy, so the change reaches the replay only by encoding it again.
        record = frame.encode();
        changedFrame = frame.meta["f"];
        break;
    }
    ASSERT_TRUE(changedFrame);
    const zsim::VerifyResult result = zsim::verifyReplay(replay, campaign(1));
    ASSERT_FALSE(result.ok());
    // The difference has to show in the very frame that was altered, not some frames later when
    // the paths have drifted apart.
    EXPECT_EQ(*result.firstDifference, *changedFrame) << result.what;
    EXPECT_NE(result.what.find("entities"), std::string::npos) << result.what;
}

TEST(Replay, ADamagedFileIsRefusedSayingWhatIsWrong) {
    const auto file = tempFile("damaged");
    std::ostringstream out;
    zsim::RunOptions options = campaign(1);
    options.scene = "Tutorial";
    options.seconds = 2.0;
    zsim::recordRun(options, file, out);
    const std::string bytes = zsim::Replay::readBytes(file);
    // Half the file, a file of another format, and 40 bytes overwritten from offset 20 on. The
    // last keeps the length, so it cannot be mistaken for a cut. The space after \x04 ends the
    // escape; an "a" directly behind it would be read as another hex digit.
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", bytes.substr(0, bytes.size() / 2)},
        {"not a zsim recording", "PK\x03\x04 a zip file"},
        {"damaged", bytes.substr(0, 20) + std::string(40, 'x') + bytes.substr(60)},
    };
    for (const auto& [message, content] : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before read opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        try {
            zsim::Replay::read(file);
            ADD_FAILURE() << message << ": read without complaint";
        } catch (const zsim::ReplayError& e) {
            // The message must tell both what is wrong and which file it is about.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(file);
}

TEST(Replay, InputRoundTripsThroughItsEncoding) {
    // Frames with edges, taps, touches and a screen change; each decodes to what was encoded.
    auto button = [](std::string name, bool held, bool tapped, bool down, bool up) {
        return engine::InputState::Button{std::move(name), held, tapped, down, up};
    };
    engine::InputState a;
    // Values without a short decimal form, compared exactly below: a rounding in the encoding
    // would show.
    a.axes = {{"Horizontal", 0.70710677f}, {"Vertical", -1.0e-7f}};
    a.buttons = {button("Fire", true, false, true, false)};
    a.screenSize = {1920.0f, 1080.0f};
    engine::InputState b = a;
    b.buttons = {button("Fire", false, false, false, true),
                 button("Jump", false, true, true, false)};
    b.touches = {engine::Touch{3, engine::TouchPhase::Moved, {10.5f, 20.25f}, {1.0f, -2.0f}}};
    b.pressed = {"CarlosButton", "Level1Button"};
    engine::InputState c = b;
    // State c changes one axis and drops the touches and presses of b, so a decoder that holds on
    // to old lists is caught.
    c.axes[0].second = 0.1f;
    c.touches.clear();
    c.pressed.clear();
    c.screenSize = {1280.0f, 720.0f};

    // One encoder and one decoder serve the whole sequence, so anything they carry from one state
    // to the next is tested too. The second c is a state in which nothing changed.
    zsim::InputEncoder encoder;
    zsim::InputDecoder decoder;
    for (const engine::InputState& state : {a, b, c, c}) {
        // Goes through JSON text and back, so the numbers have to survive being printed.
        const nlohmann::json stored = nlohmann::json::parse(encoder.encode(state).dump());
        const engine::InputState back = decoder.decode(stored);
        EXPECT_EQ(back.axes, state.axes);
        EXPECT_EQ(back.buttons, state.buttons);
        // ASSERT, as the loop indexes both lists by the size of one.
        ASSERT_EQ(back.touches.size(), state.touches.size());
        for (std::size_t i = 0; i < back.touches.size(); ++i) {
            EXPECT_EQ(back.touches[i].position, state.touches[i].position);
            EXPECT_EQ(back.touches[i].phase, state.touches[i].phase);
        }
        EXPECT_EQ(back.screenSize, state.screenSize);
        EXPECT_EQ(back.pressed, state.pressed);
    }
}

}  // namespace

namespace {

TEST(Replay, ARecordingShowsWhatAViewerDraws) {
    const auto file = tempFile("shows");
    std::ostringstream out;
    zsim::recordRun(campaign(2), file, out);
    const zsim::Replay replay = zsim::Replay::read(file);
    std::filesystem::remove(file);
    // A spawn entry names its kind by an index into this table of the header: s[1] is the index
    // and s[2] the name.
    const auto& kinds = replay.header["kinds"];
    std::map<std::string, std::set<std::string>> spawned;
    std::set<std::string> keys;
    bool levelDrawn = false, navDrawn = false;
    zsim::EntityDecoder decoder;
    std::size_t mostEntities = 0;
    for (const std::string& record : replay.frames) {
        const zsim::ReplayFrame frame = zsim::ReplayFrame::decode(record);
        for (const auto& [key, value] : frame.meta.items()) {
            keys.insert(key);
        }
        // Frames without a spawn list give an empty array here, so they need no case of their own.
        for (const auto& s : frame.meta.value("spawn", nlohmann::json::array())) {
            spawned[kinds[s[1].get<int>()]].insert(s[2].get<std::string>());
        }
        if (frame.meta.contains("level")) {
            levelDrawn = levelDrawn || !frame.meta["level"]["colliders"].empty();
        }
        navDrawn = navDrawn || (frame.meta.contains("nav") && !frame.meta["nav"].empty());
        // The decoder is kept across frames and gets them in recording order; its result is the
        // set of entities at that frame.
        mostEntities = std::max(mostEntities, decoder.next(frame).size());
    }
    // Every kind of thing the campaign has, the shooting enemies (a class not registered
    // itself) among the armed humans.
    for (const char* kind : {"player", "zombie", "human", "corpse", "pickup", "door", "key"}) {
        EXPECT_TRUE(spawned.count(kind)) << kind;
    }
    EXPECT_TRUE(spawned["player"].count("Carlos"));
    EXPECT_TRUE(spawned["human"].count("Gunman")) << "a ShootingAI";
    EXPECT_TRUE(levelDrawn);
    EXPECT_TRUE(navDrawn);
    EXPECT_GE(mostEntities, 5u);
    for (const char* key :
         {"in", "hud", "panels", "markers", "shots", "draws", "log", "fields", "digest"}) {
        // Some frame must have the key; a single frame need not have them all.
        EXPECT_TRUE(keys.count(key)) << "no frame has \"" << key << "\"";
    }
}

}  // namespace
