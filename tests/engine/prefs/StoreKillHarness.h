#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/prefs/PreferenceStore.h"

namespace engine::store_kill {

/// A writer process runs a storm of frames on a store file, each writing a block of keys and
/// flushing, then reporting the frame number on a pipe. It is killed with SIGKILL; the file must
/// then open cleanly (never moved aside) and hold exactly the state after some frame no earlier
/// than the last one reported and no later than the one after it: reported (flushed) frames are
/// kept and frames are atomic.

/// Runs the writer on `file` in this (child) process, reporting each flushed frame on `ackFd`.
[[noreturn]] void runWriter(const std::filesystem::path& file, int ackFd);

/// Reads one frame number; nothing once the writer is gone and the pipe is drained.
std::optional<int> readAck(int fd);

/// What is wrong with `store` as the state after frames 1..`frame`; empty when nothing is.
std::string checkStateAfter(const PreferenceStore& store, int frame);

/// How the kill of a writer is timed: after `acks` reported frames, or after `delayMicroseconds`
/// from its start (a random moment: opening the file, a write, a flush...).
struct KillAt {
    std::optional<int> acks;
    std::uint32_t delayMicroseconds = 0;
};

struct RoundResult {
    std::string failure;  // empty when the round held
    int lastAck = 0;      // the last frame the writer reported
    int frame = 0;        // the frame the reopened file holds
};

/// Starts a writer on `file` (continuing what it holds), kills it as `at` says, reopens the file
/// and checks it. `lastAck` is the last frame reported in earlier rounds on the same file.
RoundResult killRound(const std::filesystem::path& file, const KillAt& at, int lastAck);

}  // namespace engine::store_kill
