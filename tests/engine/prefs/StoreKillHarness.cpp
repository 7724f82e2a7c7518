/*
 * Runs a writer process that saves numbered frames to a preference store, kills it with SIGKILL,
 * and checks that the file holds one whole frame and nothing newer. The writer reports each
 * flushed frame through a pipe; killRound reads those reports, reopens the file once the child is
 * gone, and compares every slot with what the stored frame number implies. Writer and checker
 * compute the expected values from the same constants and stringFor, so they must change together.
 */
#include "tests/engine/prefs/StoreKillHarness.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine::store_kill {

namespace {

namespace fs = std::filesystem;

constexpr int kBlocks = 8;
constexpr int kBlockSize = 8;
constexpr int kSlots = kBlocks * kBlockSize;
// Makes each string longer than 300 bytes, so that a frame writes a few kilobytes and not just a
// handful of small values.
const std::string kPadding(300, '#');

std::string stringFor(int frame, int slot) {
    return fmt::format("frame {} slot {} {}", frame, slot, kPadding);
}

bool anyKeptAside(const fs::path& file) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void sleepMicroseconds(std::uint32_t microseconds) {
    timespec wait{static_cast<time_t>(microseconds / 1'000'000),
                  static_cast<long>(microseconds % 1'000'000) * 1000};
    // nanosleep stores the time left back into wait, so a sleep interrupted by a signal resumes
    // and does not start over.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace

// Does not return: every path ends in _exit with its own code, so the forked child cannot run on
// into its parent's code.
void runWriter(const fs::path& file, int ackFd) {
    try {
        Log log;
        auto store = PreferenceStore::openFile(file, log);
        if (log.errorCount() != 0 || !store->isPersistent()) {
            ::_exit(3);
        }
        // Goes on after the frame found in the file. Each frame rewrites one block of eight slots:
        // frame 10 takes block 2, slots 16 to 23.
        for (int frame = store->getInt("frame") + 1; frame < 10'000'000; ++frame) {
            const int block = frame % kBlocks;
            for (int slot = block * kBlockSize; slot < (block + 1) * kBlockSize; ++slot) {
                store->setInt(fmt::format("i{}", slot), frame);
                store->setFloat(fmt::format("f{}", slot), static_cast<float>(frame) + 0.5f);
                store->setString(fmt::format("s{}", slot), stringFor(frame, slot));
            }
            // Saved by the same flush as the block, so the number and the values it describes must
            // reach the file together.
            store->setInt("frame", frame);
            store->flush();
            if (log.errorCount() != 0) {
                ::_exit(4);
            }
            if (::write(ackFd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
                ::_exit(5);
            }
        }
    } catch (...) {
        ::_exit(6);
    }
    ::_exit(7);
}

// Collects one whole int across short reads; end of file or an error gives nullopt.
std::optional<int> readAck(int fd) {
    int frame = 0;
    std::size_t got = 0;
    while (got < sizeof frame) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&frame) + got, sizeof frame - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return frame;
}

std::string checkStateAfter(const PreferenceStore& store, int frame) {
    for (int slot = 0; slot < kSlots; ++slot) {
        const int block = slot / kBlockSize;
        // Finds the latest frame up to this one that wrote the block. For frame 10 and block 3, 10
        // - 7 = 3. The added kBlocks handles a negative remainder: frame 1 and block 5 give 1 - 4
        // = -3, so the block was never written.
        const int last = frame - ((frame - block) % kBlocks + kBlocks) % kBlocks;
        const std::string where = fmt::format("slot {}, last written in frame {}", slot, last);
        if (last <= 0) {
            if (store.hasKey(fmt::format("i{}", slot))) {
                return where + ": holds a value never written";
            }
            continue;
        }
        if (store.getInt(fmt::format("i{}", slot)) != last ||
            store.getFloat(fmt::format("f{}", slot)) != static_cast<float>(last) + 0.5f ||
            store.getString(fmt::format("s{}", slot)) != stringFor(last, slot)) {
            return fmt::format("{}: holds frame {}'s int, not all of frame {}", where,
                               store.getInt(fmt::format("i{}", slot)), last);
        }
    }
    return {};
}

RoundResult killRound(const fs::path& file, const KillAt& at, int lastAck) {
    RoundResult result;
    result.lastAck = lastAck;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.failure = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.failure = "no fork";
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        runWriter(file, fds[1]);
    }
    ::close(fds[1]);
    // The parent has closed its copy of the write end, so reading stops once the child is dead and
    // the pipe is drained.
    if (at.acks) {
        for (int seen = 0; seen < *at.acks; ++seen) {
            const std::optional<int> ack = readAck(fds[0]);
            if (!ack) {
                break;
            }
            result.lastAck = *ack;
        }
    } else {
        sleepMicroseconds(at.delayMicroseconds);
    }
    ::kill(child, SIGKILL);
    // Frames reported before the kill landed count as flushed too.
    while (const std::optional<int> ack = readAck(fds[0])) {
        result.lastAck = *ack;
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) ||
        WTERMSIG(status) != SIGKILL) {
        result.failure = fmt::format("the writer stopped by itself with status {}",
                                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return result;
    }

    Log log;
    auto store = PreferenceStore::openFile(file, log);
    if (log.errorCount() != 0) {
        result.failure = "reopening: " + log.lines().back().text.str();
        return result;
    }
    if (!store->isPersistent() || anyKeptAside(file)) {
        result.failure = "the file was not reopened in place";
        return result;
    }
    result.frame = store->getInt("frame");
    // One frame more is allowed, since the writer can die between flushing a frame and reporting
    // it.
    if (result.frame < result.lastAck || result.frame > result.lastAck + 1) {
        result.failure = fmt::format("the file holds frame {} after frame {} was flushed",
                                     result.frame, result.lastAck);
        return result;
    }
    result.failure = checkStateAfter(*store, result.frame);
    return result;
}

}  // namespace engine::store_kill
