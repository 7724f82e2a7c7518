#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/ContentEvent.h"
#include "engine/input/Input.h"

namespace zsim {

/// A recording's file could not be read: says what and where.
class ReplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One frame of a recording: a JSON part (the frame number, the player's input as changes from
/// the frame before, the HUD, panels, markers, log lines, the digest every second...) and a
/// binary part (the entities' positions, headings and states, as changes from the frame
/// before; see Recorder).
struct ReplayFrame {
    nlohmann::json meta;
    std::string entities;

    /// The frame as stored: meta and entity bytes, each with its length before it.
    std::string encode() const;
    static ReplayFrame decode(std::string_view bytes);
};

/// A recording file: "ZSIMREPLAY 1\n", then one zlib stream of length-prefixed records, the
/// header (JSON: the seed, the options, the tables of kinds and states) and then one record per
/// frame. Frames are written as they come, so a long run never holds its recording in memory.
class ReplayWriter {
  public:
    ReplayWriter(const std::filesystem::path& path, const nlohmann::json& header);
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    void add(const std::string& frameRecord);
    /// Ends the zlib stream and closes the file; throws ReplayError when it could not be
    /// written.
    void close();

  private:
    void put(std::string_view bytes, bool finish);

    std::filesystem::path path_;
    std::ofstream out_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool closed_ = false;
};

/// A whole recording read back.
struct Replay {
    nlohmann::json header;
    /// The frame records as stored (see ReplayFrame::decode).
    std::vector<std::string> frames;

    /// Throws ReplayError naming the file and what is wrong with it.
    static Replay read(const std::filesystem::path& path);
    /// The file's bytes as stored (the viewer page embeds them).
    static std::string readBytes(const std::filesystem::path& path);
};

/// The player's input as a recording keeps it: each frame only what changed since the one
/// before (axes, buttons, touches, screen size) and the on-screen buttons pressed.
class InputEncoder {
  public:
    nlohmann::json encode(const engine::InputState& state);

  private:
    engine::InputState last_;
};

class InputDecoder {
  public:
    /// Throws ReplayError on a malformed input record.
    engine::InputState decode(const nlohmann::json& changes);

  private:
    engine::InputState state_;
};

/// What the game saw of the content cache during a frame (engine::ContentEvent), as a recording
/// keeps it: a frame's "dl" list (docs/replay-format.md). It is an input of the run, as the
/// player's input is: the download's progress comes from the network and the clock.
nlohmann::json encodeContentEvents(const std::vector<engine::ContentEvent>& events);
/// Throws ReplayError saying what is wrong with the list.
std::vector<engine::ContentEvent> decodeContentEvents(const nlohmann::json& events);

}  // namespace zsim
