/*
 * Records a run to a replay file, describes such a file, and checks that running it again gives
 * the same frames. recordRun stores the records the session hands it; verifyReplay feeds the
 * stored inputs, and the downloads if kept, to a new session and compares its records with the
 * stored bytes up to the first difference. EntityDecoder and the number readers undo what
 * Recorder::afterStep writes, so both sides have to change together. Because entities are stored
 * as changes, decoding has to start at the first frame and go through them in order.
 */
#include "apps/zsim/Recording.h"

#include <sstream>

#include <fmt/format.h>

#include "apps/zsim/Recorder.h"
#include "apps/zsim/Session.h"
#include "engine/content/ContentCache.h"
#include "engine/core/World.h"

namespace zsim {

namespace {

// The scene and the skill are written only when set, and recordedOptions tests for them in the
// same way. The build list and the cache directory are not stored, since they come from the
// machine that replays.
nlohmann::json optionsJson(const RunOptions& o) {
    nlohmann::json j = {{"seed", o.seed},
                        {"maxSeconds", o.maxSeconds},
                        {"seconds", o.seconds},
                        {"standStill", o.standStill},
                        {"offline", o.offline}};
    if (o.scene) {
        j["scene"] = *o.scene;
    }
    if (o.skill) {
        j["skill"] = skillName(*o.skill);
    }
    return j;
}

// Undoes putVarint and moves at past the bytes read: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. Input
// that ends in the middle of a number throws and is not read beyond its end.
std::uint64_t getVarint(const std::string& bytes, std::size_t& at) {
    std::uint64_t v = 0;
    // Shifts of 0 to 63 allow ten bytes, enough for 64 bits; a longer run throws below.
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) {
            throw ReplayError("entities: cut short in a number");
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            return v;
        }
    }
    throw ReplayError("entities: a number runs too long");
}

// Undoes putSigned: the lowest bit is the sign, so 3 gives 1 ^ -1 = -2 and 4 gives 2.
std::int64_t getSigned(const std::string& bytes, std::size_t& at) {
    const std::uint64_t v = getVarint(bytes, at);
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// The parts of two frame records that differ, named for a person.
std::string differences(const ReplayFrame& recorded, const ReplayFrame& replayed) {
    std::vector<std::string> parts;
    // Most frames carry no digest; missing on both sides, it compares equal as two empty texts.
    if (recorded.meta.value("digest", "") != replayed.meta.value("digest", "")) {
        parts.push_back(fmt::format("the world digest ({} recorded, {} replayed)",
                                    recorded.meta.value("digest", "none"),
                                    replayed.meta.value("digest", "none")));
    }
    if (recorded.entities != replayed.entities) {
        parts.emplace_back("the entities' positions, headings or states");
    }
    // A key the replay lacks reads as null and so counts as different. Keys the recording lacks
    // are found by the second loop.
    for (const auto& [key, value] : recorded.meta.items()) {
        if (key != "digest" && replayed.meta.value(key, nlohmann::json()) != value) {
            parts.push_back(fmt::format("\"{}\"", key));
        }
    }
    for (const auto& [key, value] : replayed.meta.items()) {
        if (!recorded.meta.contains(key)) {
            parts.push_back(fmt::format("\"{}\" (only in the replay)", key));
        }
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

}  // namespace

nlohmann::json recordingHeader(const RunOptions& options) {
    nlohmann::json header = Recorder::header();
    header["options"] = optionsJson(options);
    return header;
}

RunResult recordRun(const RunOptions& options, const std::filesystem::path& file,
                    std::ostream& out) {
    ReplayWriter writer(file, recordingHeader(options));
    Session session(options, out);
    // The callback has to be in place before run. Its answer true lets the run go on; verifyReplay
    // answers false to stop.
    session.recordFrames([&](const std::string& record) {
        writer.add(record);
        return true;
    });
    const RunResult result = session.run();
    // Closed before returning, because recordCommand measures the file's size next.
    writer.close();
    return result;
}

// Returns 0 for a run without engine errors, 1 for one with them and 2 when the recording itself
// failed.
int recordCommand(const RunOptions& options, const std::filesystem::path& file, std::ostream& out) {
    try {
        const RunResult result = recordRun(options, file, out);
        printSummary(result, out);
        // The overload with an error code does not throw; a filesystem exception would get past
        // the handler below, which takes ReplayError only.
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error) {
            out << fmt::format("zsim: the recording {} is gone: {}\n", file.string(),
                               error.message());
            return 2;
        }
        out << fmt::format("recording: {} ({:.2f} MB)\n", file.string(),
                           static_cast<double>(size) / 1e6);
        return result.engineErrors == 0 ? 0 : 1;
    } catch (const ReplayError& e) {
        out << "zsim: " << e.what() << "\n";
        return 2;
    }
}

// Returns 0 on success, 1 when the replay differs and 2 when the file cannot be used. A requested
// frame comes first: it is printed and verify is not looked at.
int replayCommand(const std::filesystem::path& file, const RunOptions& local, bool verify,
                  std::optional<std::size_t> frame, std::ostream& out) {
    try {
        const Replay replay = Replay::read(file);
        if (frame) {
            out << frameView(replay, *frame).dump() << "\n";
            return 0;
        }
        const RunOptions options = recordedOptions(replay, local);
        // At 60 frames a second, 5400 frames print as 90.0 s.
        out << fmt::format("{}: seed {}, {} frames ({:.1f} s of game time)\n", file.string(),
                           options.seed, replay.frames.size(), replay.frames.size() / 60.0);
        if (!verify) {
            return 0;
        }
        const VerifyResult result = verifyReplay(replay, local);
        if (result.ok()) {
            out << fmt::format("verified: all {} frames and {} digests repeat bit for bit\n",
                               result.frames, result.digests);
            return 0;
        }
        out << fmt::format("differs: frame {} (after {} frames and {} digests that match): {}\n",
                           *result.firstDifference, result.frames, result.digests, result.what);
        return 1;
    } catch (const ReplayError& e) {
        out << "zsim: " << e.what() << "\n";
        return 2;
    }
}

// Settings that shape the run come from the header, paths from the local options. A required entry
// that is missing or has the wrong type raises a JSON exception, which is turned into ReplayError,
// the type the commands catch.
RunOptions recordedOptions(const Replay& replay, const RunOptions& local) {
    RunOptions o;
    try {
        const nlohmann::json& j = replay.header.at("options");
        o.seed = j.at("seed").get<std::uint64_t>();
        o.maxSeconds = j.at("maxSeconds").get<double>();
        o.seconds = j.at("seconds").get<double>();
        o.standStill = j.at("standStill").get<bool>();
        if (j.contains("scene")) {
            o.scene = j["scene"].get<std::string>();
        }
        if (j.contains("skill")) {
            o.skill = parseSkill(j["skill"].get<std::string>());
        }
    } catch (const nlohmann::json::exception& e) {
        throw ReplayError(fmt::format("the recording's options are damaged: {}", e.what()));
    }
    o.buildList = local.buildList;
    o.cacheDir = local.cacheDir;
    // Whether the network could be reached is what the game saw; recordings made before it was
    // kept take it from this machine's command line.
    o.offline = replay.header["options"].value("offline", local.offline);
    o.quiet = true;
    return o;
}

VerifyResult verifyReplay(const Replay& replay, const RunOptions& local) {
    const RunOptions options = recordedOptions(replay, local);
    const bool downloads = replay.header.value("contentEvents", false);
    std::vector<engine::InputState> inputs;
    std::vector<engine::ContentEvent> events;
    std::vector<ReplayFrame> recorded;
    // One decoder serves all records in file order, just as the recorder keeps one encoder for the
    // whole run.
    InputDecoder decoder;
    for (const std::string& record : replay.frames) {
        recorded.push_back(ReplayFrame::decode(record));
        const nlohmann::json& meta = recorded.back().meta;
        try {
            inputs.push_back(decoder.decode(meta.value("in", nlohmann::json::object())));
            if (downloads && meta.contains("dl")) {
                std::vector<engine::ContentEvent> frameEvents = decodeContentEvents(meta["dl"]);
                events.insert(events.end(), std::make_move_iterator(frameEvents.begin()),
                              std::make_move_iterator(frameEvents.end()));
            }
        } catch (const ReplayError& e) {
            // Names both counts: "f" is the game's own frame number, while the record number
            // counts from 1 in the file.
            throw ReplayError(fmt::format("frame {} (record {}): {}", meta.value("f", 0),
                                          recorded.size(), e.what()));
        }
    }
    VerifyResult result;
    std::ostringstream silent;
    Session session(options, silent);
    // Inputs and downloads are handed over complete before the run starts, which is why all
    // records are decoded beforehand.
    session.replayInputs(std::move(inputs));
    if (downloads) {
        session.replayDownloads(std::move(events));
    }
    const std::string& heldFault = session.world().service<engine::ContentCache>().holdFault();
    std::size_t index = 0;
    session.recordFrames(
        [&](const std::string& record) {
            const ReplayFrame replayed = ReplayFrame::decode(record);
            // Checked before the bytes, so that a fault in the downloads is named as the cause and
            // not the differences that follow from it.
            if (!heldFault.empty()) {
                result.firstDifference = replayed.meta.value("f", std::uint64_t{0});
                result.what = "the downloads: " + heldFault;
                return false;
            }
            if (index >= recorded.size()) {
                result.firstDifference = replayed.meta.value("f", std::uint64_t{0});
                result.what = "the replay runs past the end of the recording";
                return false;
            }
            const ReplayFrame& expected = recorded[index++];
            result.digests += expected.meta.contains("digest") ? 1 : 0;
            // The encoded bytes decide; differences only puts a mismatch into words. The index has
            // already moved on, hence the minus one.
            if (record != replay.frames[index - 1]) {
                result.firstDifference = expected.meta.value("f", std::uint64_t{0});
                result.what = differences(expected, replayed);
                return false;
            }
            return true;
        },
        downloads);
    session.run();
    result.frames = index;
    // Does not overwrite a difference found earlier. With 600 records and a run that ends after
    // 598, it names the frame of the record at index 598.
    if (!result.firstDifference && index < recorded.size()) {
        result.firstDifference = recorded[index].meta.value("f", std::uint64_t{0});
        result.what = "the replay ended before the recording did";
    }
    return result;
}

// Has to be called for each frame in order from the first, since last_ holds the running sums. New
// entities are entered before the bytes are read, because the same frame already refers to their
// ids.
std::vector<ViewEntity> EntityDecoder::next(const ReplayFrame& frame) {
    if (frame.meta.contains("spawn")) {
        for (const auto& spawn : frame.meta["spawn"]) {
            const auto id = spawn.at(0).get<std::size_t>();
            // Ids count up from zero, so they serve as indices and the list grows with them.
            if (last_.size() <= id) {
                last_.resize(id + 1);
            }
            last_[id] = Last{};
            last_[id].kind = spawn.at(1).get<int>();
            last_[id].name = spawn.at(2).get<std::string>();
        }
    }
    const std::string& bytes = frame.entities;
    std::size_t at = 0;
    const std::uint64_t count = getVarint(bytes, at);
    std::vector<ViewEntity> entities;
    std::int64_t id = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        id += getSigned(bytes, at);
        // The negative case is tested before the cast, which would turn it into a huge index.
        if (id < 0 || static_cast<std::size_t>(id) >= last_.size()) {
            throw ReplayError(fmt::format("entities: id {} was never spawned", id));
        }
        Last& l = last_[static_cast<std::size_t>(id)];
        // Separate statements keep the reads in the order in which they were written; each one
        // moves at forward.
        l.x += getSigned(bytes, at);
        l.y += getSigned(bytes, at);
        l.z += getSigned(bytes, at);
        // Wraps in both directions: 4090 + 16 gives 10, and 10 - 16 gives 4090.
        l.heading = ((l.heading + getSigned(bytes, at)) % 4096 + 4096) % 4096;
        ViewEntity e;
        e.id = static_cast<std::uint32_t>(id);
        e.kind = l.kind;
        e.name = l.name;
        e.x = l.x / 100.0;
        e.y = l.y / 100.0;
        e.z = l.z / 100.0;
        e.heading = l.heading / 4096.0;
        // Stored as it is, not as a change.
        e.state = static_cast<int>(getVarint(bytes, at));
        entities.push_back(std::move(e));
    }
    return entities;
}

// There is no direct access to a frame: the cost grows with the index, because all frames before
// it are decoded as well.
nlohmann::json frameView(const Replay& replay, std::size_t index) {
    if (index >= replay.frames.size()) {
        throw ReplayError(fmt::format("the recording has {} frames; there is no frame index {}",
                                      replay.frames.size(), index));
    }
    EntityDecoder decoder;
    nlohmann::json hud;
    std::vector<ViewEntity> entities;
    ReplayFrame frame;
    for (std::size_t i = 0; i <= index; ++i) {
        frame = ReplayFrame::decode(replay.frames[i]);
        entities = decoder.next(frame);
        // Written only when it changed, so the last one met still holds for the requested frame.
        if (frame.meta.contains("hud")) {
            hud = frame.meta["hud"];
        }
    }
    // "index" is the place in the file, "frame" the game's frame count; the two need not be equal.
    nlohmann::json view = {{"index", index},
                           {"frame", frame.meta.value("f", 0)},
                           {"countdown", hud.value("countdown", "")},
                           {"entities", nlohmann::json::array()}};
    for (const ViewEntity& e : entities) {
        view["entities"].push_back(
            {{"id", e.id}, {"name", e.name}, {"x", e.x}, {"z", e.z}, {"state", e.state}});
    }
    return view;
}

}  // namespace zsim
