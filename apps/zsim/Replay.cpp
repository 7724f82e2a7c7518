/*
 * Packs and unpacks recordings at three levels. ReplayWriter compresses length-prefixed records
 * into the file as they arrive, and Replay::read inflates the whole file and splits it again,
 * leaving each frame's record packed until ReplayFrame::decode opens it. InputEncoder and
 * InputDecoder each carry the previous frame's state, so frames must go through one instance in
 * order from the first. The content event functions keep no state: each list stands alone, and
 * decoding checks the type of every value it reads. Damaged input is reported as ReplayError.
 */
#include "apps/zsim/Replay.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <zlib.h>

namespace zsim {

namespace {

// Written uncompressed, so the reader can refuse a foreign file before it starts zlib. The
// compressed stream begins right after these 13 bytes.
constexpr std::string_view kMagic = "ZSIMREPLAY 1\n";

// Writes the low byte first whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00 00.
// The length has to fit in 32 bits.
void putLength(std::string& out, std::size_t n) {
    const auto v = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// The caller must have checked that four bytes remain at `at`.
std::uint32_t getLength(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Going through unsigned char keeps a byte such as 0xFF from being sign-extended over the
        // higher bytes of the length.
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return v;
}

// Splits `bytes` into its length-prefixed records.
std::vector<std::string_view> records(std::string_view bytes, const std::string& where) {
    // The records are views into `bytes`, not copies, so the caller's buffer must outlive them.
    // Empty input gives an empty list, which each caller has to reject itself.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            throw ReplayError(
                fmt::format("{}: cut short in a record's length at byte {}", where, at));
        }
        const std::uint32_t n = getLength(bytes, at);
        // The check above leaves at least four bytes, so this subtraction cannot wrap. With 10
        // bytes left, a length of 6 just fits and 7 is refused.
        if (bytes.size() - at - 4 < n) {
            throw ReplayError(fmt::format(
                "{}: cut short: a record of {} bytes at byte {} runs past the end", where, n, at));
        }
        out.push_back(bytes.substr(at + 4, n));
        // Steps over the length and its data. A zero-length record still moves on by 4, so the
        // loop ends.
        at += 4 + n;
    }
    return out;
}

}  // namespace

// --- frames ----------------------------------------------------------------------------------

std::string ReplayFrame::encode() const {
    const std::string text = meta.dump();
    std::string out;
    // The 8 is for the two four-byte lengths: 20 bytes of JSON and 5 of entities make a record of
    // 33 bytes.
    out.reserve(8 + text.size() + entities.size());
    putLength(out, text.size());
    out += text;
    // Written even when there are no entities. The zero length keeps the record at two parts,
    // which decode() insists on.
    putLength(out, entities.size());
    out += entities;
    return out;
}

ReplayFrame ReplayFrame::decode(std::string_view bytes) {
    // A frame uses the same length-prefixed layout inside itself as the file uses around it, so
    // one splitter serves both.
    const auto parts = records(bytes, "frame");
    if (parts.size() != 2) {
        throw ReplayError("frame: expected its JSON part and its entity part");
    }
    ReplayFrame frame;
    // The `false` turns off the parser's exceptions. Bad text comes back as a discarded value,
    // which the next check turns into a ReplayError.
    frame.meta = nlohmann::json::parse(parts[0], nullptr, false);
    if (frame.meta.is_discarded() || !frame.meta.is_object()) {
        throw ReplayError("frame: its JSON part is damaged");
    }
    // Copied out, because the part is a view into the caller's bytes. The entity bytes are not
    // examined here.
    frame.entities = std::string(parts[1]);
    return frame;
}

// --- writing ---------------------------------------------------------------------------------

struct ReplayWriter::Stream {
    // Zero-initialised, since deflateInit reads the allocator fields and takes null as its default
    // allocator.
    z_stream z{};
};

// The order matters: the plain magic line, then the compressor, then the header as the first
// record, where Replay::read looks for it.
ReplayWriter::ReplayWriter(const std::filesystem::path& path, const nlohmann::json& header)
    : path_(path), out_(path, std::ios::binary), stream_(std::make_unique<Stream>()) {
    if (!out_) {
        throw ReplayError(fmt::format("{}: cannot write the recording", path.string()));
    }
    out_.write(kMagic.data(), static_cast<std::streamsize>(kMagic.size()));
    if (deflateInit(&stream_->z, Z_BEST_COMPRESSION) != Z_OK) {
        throw ReplayError("zlib: cannot start a compressed stream");
    }
    add(header.dump());
}

// Ends the recording if the owner did not, for example when an exception unwinds the run. Call
// close() directly to learn whether the file is complete.
ReplayWriter::~ReplayWriter() {
    if (!closed_) {
        try {
            close();
        } catch (const ReplayError&) {
            // A destructor cannot report; close() is the call that says so.
        }
    }
}

// Puts the length and the record into the compressor together. zlib may hold the bytes back, so a
// record added is not yet a record on disk.
void ReplayWriter::add(const std::string& frameRecord) {
    std::string bytes;
    putLength(bytes, frameRecord.size());
    bytes += frameRecord;
    put(bytes, false);
}

void ReplayWriter::put(std::string_view bytes, bool finish) {
    z_stream& z = stream_->z;
    // zlib's input pointer is not const by default, hence the cast; deflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[1 << 16];
    int status = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
        // Writes just the part of the buffer that deflate filled. Failures are not checked here:
        // the stream remembers them and close() reports them.
        out_.write(buffer, static_cast<std::streamsize>(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (finish && status != Z_STREAM_END));
}

void ReplayWriter::close() {
    if (closed_) {
        return;
    }
    // Set before any work that can throw, so the destructor does not try to finish the same stream
    // a second time.
    closed_ = true;
    // No new input, only the request to finish: this drains what zlib still holds and writes the
    // end marker, without which read() calls the file cut short.
    put({}, true);
    deflateEnd(&stream_->z);
    // Closing flushes the last buffered bytes, so the check must come after it. It also catches
    // any earlier write that failed.
    out_.close();
    if (!out_) {
        throw ReplayError(fmt::format("{}: could not write the whole recording", path_.string()));
    }
}

// --- reading ---------------------------------------------------------------------------------

std::string Replay::readBytes(const std::filesystem::path& path) {
    // Binary mode matters: on a platform that translates line ends, text mode would alter the
    // compressed bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ReplayError(fmt::format("{}: cannot open the recording", path.string()));
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Replay Replay::read(const std::filesystem::path& path) {
    const std::string where = path.string();
    const std::string file = readBytes(path);
    // A file shorter than the magic line compares unequal too, so past this point the size minus
    // the magic's length cannot go below zero.
    if (file.compare(0, kMagic.size(), kMagic) != 0) {
        throw ReplayError(
            fmt::format("{}: not a zsim recording (no \"ZSIMREPLAY 1\" line)", where));
    }
    std::string plain;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        throw ReplayError("zlib: cannot start reading a compressed stream");
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + kMagic.size()));
    z.avail_in = static_cast<uInt>(file.size() - kMagic.size());
    char buffer[1 << 16];
    int status = Z_OK;
    // Z_OK means there is more to do. A complete stream ends the loop with Z_STREAM_END; one that
    // stops early uses up its input, and the following call returns Z_BUF_ERROR because it can
    // make no progress.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) {
            break;
        }
    }
    // The file offset that inflate had reached: with 1000 bytes in the file and 200 unread, 13 +
    // (1000 - 13 - 200) = 800. Taken before inflateEnd, while the stream's counters still describe
    // the read.
    const std::size_t damagedAt = kMagic.size() + (file.size() - kMagic.size() - z.avail_in);
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        throw ReplayError(fmt::format("{}: {} at byte {} (of {})", where,
                                      status == Z_BUF_ERROR ? "cut short" : "damaged", damagedAt,
                                      file.size()));
    }
    const auto parts = records(plain, where);
    if (parts.empty()) {
        throw ReplayError(fmt::format("{}: no header", where));
    }
    Replay replay;
    replay.header = nlohmann::json::parse(parts[0], nullptr, false);
    // The order of the tests matters, as value() throws on anything but an object.
    if (replay.header.is_discarded() || !replay.header.is_object() ||
        replay.header.value("format", "") != "zsim-replay") {
        throw ReplayError(fmt::format("{}: the header is damaged", where));
    }
    // Record 0 was the header, so recorded frame k is parts[k + 1]. Each is copied because the
    // parts point into `plain`, which ends with this function. Damage inside a frame shows up only
    // when that frame is decoded.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        replay.frames.emplace_back(parts[i]);
    }
    return replay;
}

// --- input -----------------------------------------------------------------------------------

namespace {

// The position in the array is the meaning: finger, phase, position x and y, movement x and y.
// InputDecoder reads them back by the same indexes.
nlohmann::json touchJson(const engine::Touch& t) {
    return {t.fingerId,   static_cast<int>(t.phase), t.position.x,
            t.position.y, t.deltaPosition.x,         t.deltaPosition.y};
}

}  // namespace

nlohmann::json InputEncoder::encode(const engine::InputState& state) {
    nlohmann::json changes = nlohmann::json::object();
    // The keys are views of the names in last_, so last_ must stay unchanged until all the
    // comparisons are done. That is why it is replaced at the very end.
    std::map<std::string_view, float> lastAxes(last_.axes.begin(), last_.axes.end());
    for (const auto& [name, value] : state.axes) {
        auto it = lastAxes.find(name);
        // Compared by bits: a replay must put back the very same float.
        if (it == lastAxes.end() || std::memcmp(&it->second, &value, sizeof value) != 0) {
            // An axis not seen before is written whatever its value, even 0, so the decoder learns
            // that it exists.
            changes["a"][name] = value;
        }
    }
    std::map<std::string_view, const engine::InputState::Button*> lastButtons;
    for (const auto& b : last_.buttons) {
        lastButtons[b.name] = &b;
    }
    for (const auto& b : state.buttons) {
        auto it = lastButtons.find(b.name);
        if (it == lastButtons.end() || !(*it->second == b)) {
            // All four flags are written when one of them changes, so the decoder can replace the
            // button whole.
            changes["b"][b.name] = {b.held ? 1 : 0, b.tapped ? 1 : 0, b.down ? 1 : 0, b.up ? 1 : 0};
        }
    }
    // The sizes are compared first because std::equal walks the old list as far as the new one
    // reaches.
    const bool touchesChanged =
        state.touches.size() != last_.touches.size() ||
        !std::equal(state.touches.begin(), state.touches.end(), last_.touches.begin(),
                    [](const engine::Touch& a, const engine::Touch& b) {
                        return a.fingerId == b.fingerId && a.phase == b.phase &&
                               a.position == b.position && a.deltaPosition == b.deltaPosition;
                    });
    // Touches have no names to merge by, so a change to one writes the whole list. An empty list
    // is a real change: it tells the decoder that the last finger is gone.
    if (touchesChanged) {
        changes["t"] = nlohmann::json::array();
        for (const engine::Touch& t : state.touches) {
            changes["t"].push_back(touchJson(t));
        }
    }
    if (state.screenSize != last_.screenSize) {
        changes["s"] = {state.screenSize.x, state.screenSize.y};
    }
    // Presses belong to a single frame and are written whenever there are any, so the same button
    // pressed in two frames running appears in both.
    if (!state.pressed.empty()) {
        changes["p"] = state.pressed;
    }
    last_ = state;
    last_.pressed.clear();
    return changes;
}

// Merges one frame's changes into state_ and returns the full state. A key that is absent means
// "as before", except for the presses.
engine::InputState InputDecoder::decode(const nlohmann::json& changes) {
    try {
        // Unlike the rest of the state, presses do not carry over; otherwise one press would
        // repeat in each later frame.
        state_.pressed.clear();
        // The keys are tested before use because operator[] on a const JSON object must not be
        // given a missing key.
        if (changes.contains("a")) {
            for (const auto& item : changes["a"].items()) {
                const std::string& name = item.key();
                const nlohmann::json& value = item.value();
                auto it = std::find_if(state_.axes.begin(), state_.axes.end(),
                                       [&](const auto& axis) { return axis.first == name; });
                if (it == state_.axes.end()) {
                    state_.axes.emplace_back(name, value.get<float>());
                } else {
                    it->second = value.get<float>();
                }
            }
        }
        if (changes.contains("b")) {
            for (const auto& item : changes["b"].items()) {
                const std::string& name = item.key();
                const nlohmann::json& flags = item.value();
                // The flags follow the encoder's order: held, tapped, down, up. So [1,0,1,0] is a
                // button with held and down set.
                engine::InputState::Button b{name, flags.at(0) == 1, flags.at(1) == 1,
                                             flags.at(2) == 1, flags.at(3) == 1};
                auto it = std::find_if(state_.buttons.begin(), state_.buttons.end(),
                                       [&](const auto& old) { return old.name == name; });
                if (it == state_.buttons.end()) {
                    state_.buttons.push_back(b);
                } else {
                    *it = b;
                }
            }
        }
        if (changes.contains("t")) {
            // Replaces the list instead of adding to it, matching the encoder, which writes every
            // current touch.
            state_.touches.clear();
            for (const auto& t : changes["t"]) {
                engine::Touch touch;
                touch.fingerId = t.at(0).get<int>();
                touch.phase = static_cast<engine::TouchPhase>(t.at(1).get<int>());
                touch.position = {t.at(2).get<float>(), t.at(3).get<float>()};
                touch.deltaPosition = {t.at(4).get<float>(), t.at(5).get<float>()};
                state_.touches.push_back(touch);
            }
        }
        if (changes.contains("s")) {
            state_.screenSize = {changes["s"].at(0).get<float>(), changes["s"].at(1).get<float>()};
        }
        if (changes.contains("p")) {
            state_.pressed = changes["p"].get<std::vector<std::string>>();
        }
    } catch (const nlohmann::json::exception& e) {
        // Wrong types and short arrays surface as the JSON library's exceptions; callers need to
        // catch only ReplayError.
        throw ReplayError(fmt::format("input record: {}", e.what()));
    }
    return state_;
}

// --- what the game saw of the content cache ------------------------------------------------

namespace {

using engine::ContentEvent;

// The kinds decodeContentEvents can recognise. A new kind must be added here as well as to both
// switches, or its recordings are refused on reading.
constexpr std::array kEventKinds{ContentEvent::Kind::Ready, ContentEvent::Kind::Fetch,
                                 ContentEvent::Kind::Clear, ContentEvent::Kind::Poll};
constexpr std::array kLevels{engine::LogLevel::Info, engine::LogLevel::Warning,
                             engine::LogLevel::Error};
// Runs parallel to kLevels, and the encoder indexes it by the level's numeric value. The names
// must therefore stay in the order of both kLevels and the enum.
constexpr std::array kLevelNames{"info", "warning", "error"};

// stateOf reads these six values by position, so the two must change together.
nlohmann::json stateJson(const engine::FetchState& s) {
    return {s.done, s.fromCache, s.hasPack, s.bytes, s.progress, s.error};
}

// The typed readers say which key of which event is wrong.
const nlohmann::json& member(const nlohmann::json& event, const char* key) {
    if (!event.contains(key)) {
        throw ReplayError(fmt::format("\"{}\" is missing", key));
    }
    return event[key];
}

// Negative numbers and anything written with a fraction are refused, so -1, 1.5 and 1.0 all fail.
std::uint64_t unsignedOf(const nlohmann::json& value, const char* what) {
    if (!value.is_number_unsigned()) {
        throw ReplayError(fmt::format("{} is not a whole number", what));
    }
    return value.get<std::uint64_t>();
}

// Refuses a value that the cast would cut down silently: 4294967296 would otherwise become 0.
std::uint32_t smallOf(const nlohmann::json& value, const char* what) {
    const std::uint64_t v = unsignedOf(value, what);
    if (v > std::numeric_limits<std::uint32_t>::max()) {
        throw ReplayError(fmt::format("{} is out of range", what));
    }
    return static_cast<std::uint32_t>(v);
}

bool flagOf(const nlohmann::json& value, const char* what) {
    if (!value.is_boolean()) {
        throw ReplayError(fmt::format("{} is not true or false", what));
    }
    return value.get<bool>();
}

std::string textOf(const nlohmann::json& value, const char* what) {
    if (!value.is_string()) {
        throw ReplayError(fmt::format("{} is not a text", what));
    }
    return value.get<std::string>();
}

engine::FetchState stateOf(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 6) {
        throw ReplayError("a fetch's state is not [done, fromCache, pack, bytes, progress, error]");
    }
    engine::FetchState s;
    s.done = flagOf(j[0], "its done flag");
    s.fromCache = flagOf(j[1], "its from-cache flag");
    s.hasPack = flagOf(j[2], "its pack flag");
    s.bytes = unsignedOf(j[3], "its byte count");
    // Written as "not inside the range" so that a NaN, which fails every comparison, is refused as
    // well.
    if (!j[4].is_number() || !(j[4].get<double>() >= 0.0 && j[4].get<double>() <= 1.0)) {
        throw ReplayError("its progress is not a number from 0 to 1");
    }
    s.progress = j[4].get<float>();
    s.error = textOf(j[5], "its error");
    return s;
}

}  // namespace

nlohmann::json encodeContentEvents(const std::vector<engine::ContentEvent>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const ContentEvent& e : events) {
        nlohmann::json j = {{"c", engine::contentEventName(e.kind)}, {"f", e.frame}};
        // Each kind stores only the fields that belong to it; the decoder's switch asks for the
        // same keys.
        switch (e.kind) {
            case ContentEvent::Kind::Ready:
            case ContentEvent::Kind::Clear:
                j["r"] = e.answer;
                break;
            case ContentEvent::Kind::Fetch:
                j["url"] = e.address;
                j["v"] = e.version;
                j["id"] = e.request;
                j["s"] = stateJson(e.state);
                break;
            case ContentEvent::Kind::Poll:
                j["ch"] = nlohmann::json::array();
                for (const auto& [request, state] : e.changes) {
                    j["ch"].push_back({request, stateJson(state)});
                }
                break;
        }
        // The key is left out when nothing was logged, so the decoder treats "log" as optional.
        if (!e.lines.empty()) {
            j["log"] = nlohmann::json::array();
            for (const ContentEvent::Line& line : e.lines) {
                j["log"].push_back({kLevelNames[static_cast<std::size_t>(line.level)], line.text});
            }
        }
        list.push_back(std::move(j));
    }
    return list;
}

std::vector<engine::ContentEvent> decodeContentEvents(const nlohmann::json& list) {
    if (!list.is_array()) {
        throw ReplayError("the download record is not a list");
    }
    std::vector<ContentEvent> events;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& j = list[i];
        try {
            if (!j.is_object()) {
                throw ReplayError("it is not an object");
            }
            ContentEvent e;
            const std::string kind = textOf(member(j, "c"), "\"c\"");
            // Names are matched through contentEventName, the function the encoder uses, so the
            // two sides cannot drift apart.
            const auto* found = std::find_if(kEventKinds.begin(), kEventKinds.end(), [&](auto k) {
                return kind == engine::contentEventName(k);
            });
            if (found == kEventKinds.end()) {
                throw ReplayError(fmt::format("\"{}\" is not a call of the content cache", kind));
            }
            e.kind = *found;
            e.frame = unsignedOf(member(j, "f"), "its frame");
            switch (e.kind) {
                case ContentEvent::Kind::Ready:
                case ContentEvent::Kind::Clear:
                    e.answer = flagOf(member(j, "r"), "its answer");
                    break;
                case ContentEvent::Kind::Fetch:
                    e.address = textOf(member(j, "url"), "its address");
                    e.version = smallOf(member(j, "v"), "its version");
                    e.request = smallOf(member(j, "id"), "its request number");
                    e.state = stateOf(member(j, "s"));
                    break;
                case ContentEvent::Kind::Poll:
                    // member() reports a missing list by its key, which makes the plain j["ch"]
                    // below valid.
                    if (!member(j, "ch").is_array()) {
                        throw ReplayError("its changes are not a list");
                    }
                    for (const nlohmann::json& change : j["ch"]) {
                        if (!change.is_array() || change.size() != 2) {
                            throw ReplayError("a change is not [request, state]");
                        }
                        e.changes.emplace_back(smallOf(change[0], "a change's request number"),
                                               stateOf(change[1]));
                    }
                    break;
            }
            if (j.contains("log")) {
                if (!j["log"].is_array()) {
                    throw ReplayError("its log lines are not a list");
                }
                for (const nlohmann::json& line : j["log"]) {
                    if (!line.is_array() || line.size() != 2) {
                        throw ReplayError("a log line is not [level, text]");
                    }
                    const std::string level = textOf(line[0], "a log line's level");
                    const auto* at = std::find(kLevelNames.begin(), kLevelNames.end(), level);
                    if (at == kLevelNames.end()) {
                        throw ReplayError(fmt::format("\"{}\" is not a log level", level));
                    }
                    // The offset of the name found in kLevelNames picks the level: "warning" is at
                    // offset 1, so kLevels[1].
                    e.lines.push_back({kLevels[static_cast<std::size_t>(at - kLevelNames.begin())],
                                       textOf(line[1], "a log line's text")});
                }
            }
            events.push_back(std::move(e));
        } catch (const ReplayError& e) {
            // The checks inside do not know which event they are in, so its number, counted from
            // 1, is added here: "download event 2: its frame is not a whole number".
            throw ReplayError(fmt::format("download event {}: {}", i + 1, e.what()));
        }
    }
    return events;
}

}  // namespace zsim
