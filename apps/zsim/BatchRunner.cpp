#include "apps/zsim/BatchRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "apps/zsim/Session.h"

namespace zsim {

namespace {

class ProgressLine {
  public:
    ProgressLine(const BatchProgress& progress, bool quiet, int total)
        : out_(quiet ? nullptr : progress.out), terminal_(progress.terminal), total_(total) {}

    void show(int done) {
        if (!out_) {
            return;
        }
        if (terminal_) {
            constexpr int kWidth = 30;
            const int filled = done * kWidth / total_;
            *out_ << '\r' << '[' << std::string(filled, '#') << std::string(kWidth - filled, '.')
                  << "] " << done << '/' << total_ << std::flush;
            return;
        }
        const int tenth = done * 10 / total_;
        if (tenth > lastTenth_) {
            lastTenth_ = tenth;
            *out_ << fmt::format("zsim batch: {}/{} runs done ({}%)\n", done, total_,
                                 done * 100 / total_)
                  << std::flush;
        }
    }

    void finish() {
        if (out_ && terminal_) {
            *out_ << '\n' << std::flush;
        }
    }

  private:
    std::ostream* out_;
    bool terminal_;
    int total_;
    int lastTenth_ = 0;
};

// SIGINT and SIGTERM wake the batch through a pipe (a flag alone could be missed between its
// test and the wait that follows).
int gSignalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

class StopSignals {
  public:
    StopSignals() {
        if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("zsim batch: cannot make a pipe");
        }
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        close(gSignalPipe[0]);
        close(gSignalPipe[1]);
        gSignalPipe[0] = gSignalPipe[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int fd() const { return gSignalPipe[0]; }

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// Each run is a child process: the game keeps class-wide values (the kill count, the revive
// counter) for the life of a process, so runs must not share one.
struct Child {
    pid_t pid;
    int readFd;
    std::size_t index;
    std::uint64_t seed;
    std::string text;
};

Child startRun(const RunOptions& base, std::size_t index, std::uint64_t seed) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("zsim batch: cannot make a pipe");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("zsim batch: cannot fork");
    }
    if (pid == 0) {
        // A run stops at once on either signal; the batch decides what to report.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        close(fds[0]);
        RunOptions options = base;
        options.seed = seed;
        options.quiet = true;
        options.logFile.clear();
        std::ostringstream silent;
        Session session(options, silent);
        const RunResult r = session.run();
        const std::string line = RunRecord::of(seed, r).jsonLine() + "\n";
        [[maybe_unused]] const auto written = write(fds[1], line.data(), line.size());
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0], index, seed, {}};
}

RunRecord finishRun(const Child& child) {
    close(child.readFd);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    try {
        return RunRecord::parse(child.text, fmt::format("the run of seed {}", child.seed));
    } catch (const BatchError&) {
        RunRecord crashed;
        crashed.seed = child.seed;
        crashed.run.engineErrors = 1;
        crashed.run.endReason = "the run crashed";
        return crashed;
    }
}

void stopAll(std::vector<Child>& running) {
    for (const Child& child : running) {
        kill(child.pid, SIGTERM);
    }
    for (const Child& child : running) {
        close(child.readFd);
        while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    running.clear();
}

}  // namespace

int runBatch(const RunOptions& base, int seeds, unsigned jobs, const Shard& shard,
             const std::filesystem::path& jsonFile, std::ostream& out,
             const BatchProgress& progress) {
    const std::vector<std::uint64_t> seedList = shard.seedsOf(seeds);
    const int total = static_cast<int>(seedList.size());
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(total)));
    // From here on a stop signal ends the batch in order, its summary printed.
    const StopSignals signals;
    if (!base.quiet) {
        out << fmt::format("playing {} runs, {} at a time", total, jobs);
        if (shard.count > 1) {
            out << fmt::format(" (shard {}/{} of {} seeds)", shard.index, shard.count, seeds);
        }
        if (base.skill) {
            out << fmt::format(" as {} players", skillName(*base.skill));
        }
        out << '\n' << std::flush;
    }
    ProgressLine line(progress, base.quiet, total);
    line.show(0);

    // Results in seed order whatever order the runs finish in; a batch stopped early keeps only
    // the runs that finished.
    std::vector<RunRecord> results(seedList.size());
    std::vector<bool> finished(seedList.size(), false);
    std::vector<Child> running;
    std::size_t started = 0;
    int done = 0;
    bool interrupted = false;
    while (done < total && !interrupted) {
        while (started < seedList.size() && running.size() < jobs) {
            running.push_back(startRun(base, started, seedList[started]));
            ++started;
        }
        // Children finish in any order: wait for whichever writes or closes its pipe first.
        std::vector<pollfd> fds;
        fds.push_back({signals.fd(), POLLIN, 0});
        for (const Child& child : running) {
            fds.push_back({child.readFd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("zsim batch: cannot wait for the runs");
        }
        if (fds[0].revents != 0) {
            interrupted = true;
            break;
        }
        for (std::size_t i = running.size(); i-- > 0;) {
            if (fds[i + 1].revents == 0) {
                continue;
            }
            Child& child = running[i];
            char buffer[256];
            const ssize_t n = read(child.readFd, buffer, sizeof buffer);
            if (n > 0) {
                child.text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            results[child.index] = finishRun(child);
            finished[child.index] = true;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            line.show(++done);
        }
    }
    if (interrupted) {
        stopAll(running);
    }
    line.finish();

    std::vector<RunRecord> kept;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (finished[i]) {
            kept.push_back(std::move(results[i]));
        }
    }
    std::size_t errors = 0;
    for (const RunRecord& r : kept) {
        errors += r.run.engineErrors;
    }
    bool written = true;
    if (!jsonFile.empty()) {
        std::ofstream json(jsonFile);
        for (const RunRecord& r : kept) {
            json << r.jsonLine() << '\n';
        }
        json.close();
        if (!json) {
            out << fmt::format("zsim: cannot write {}\n", jsonFile.string());
            written = false;
        }
    }
    if (interrupted) {
        out << fmt::format("interrupted: partial summary of the {} of {} runs that finished\n",
                           kept.size(), total);
    }
    if (!kept.empty()) {
        printBatchSummary(kept, out);
    }
    if (interrupted) {
        return kInterruptedStatus;
    }
    return errors == 0 && written ? 0 : 1;
}

}  // namespace zsim
