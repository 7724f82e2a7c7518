#include "apps/zsim/BatchRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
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

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {median, values.front(), values.back()};
}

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
    std::string text;
};

Child startRun(const RunOptions& base, int index) {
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
        options.seed = static_cast<std::uint64_t>(index + 1);
        options.quiet = true;
        options.logFile.clear();
        std::ostringstream silent;
        Session session(options, silent);
        const RunResult r = session.run();
        const std::string line = fmt::format("{} {} {} {} {}\n", r.cleared ? 1 : 0, r.died ? 1 : 0,
                                             r.timeSpentSeconds, r.kills, r.engineErrors);
        [[maybe_unused]] const auto written = write(fds[1], line.data(), line.size());
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0], {}};
}

RunResult finishRun(const Child& child) {
    close(child.readFd);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult r;
    std::istringstream in(child.text);
    int cleared = 0, died = 0;
    if (!(in >> cleared >> died >> r.timeSpentSeconds >> r.kills >> r.engineErrors)) {
        r.engineErrors = 1;
        r.endReason = "the run crashed";
    }
    r.cleared = cleared != 0;
    r.died = died != 0;
    return r;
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

void printStatistics(const std::vector<RunResult>& results, int seeds, std::ostream& out) {
    const int finished = static_cast<int>(results.size());
    if (finished < seeds) {
        out << fmt::format("interrupted: partial summary of the {} of {} runs that finished\n",
                           finished, seeds);
        if (finished == 0) {
            return;
        }
    }
    int cleared = 0;
    std::size_t errors = 0;
    std::vector<double> times, kills;
    for (const RunResult& r : results) {
        cleared += r.cleared ? 1 : 0;
        errors += r.engineErrors;
        if (r.cleared) {
            times.push_back(r.timeSpentSeconds);
        }
        kills.push_back(r.kills);
    }
    const Spread t = spread(times);
    const Spread k = spread(kills);
    out << fmt::format("clear rate: {}/{} ({:.0f}%)\n", cleared, finished,
                       100.0 * cleared / finished);
    out << fmt::format("time spent (cleared runs): median {:.1f} s, range {:.1f} - {:.1f} s\n",
                       t.median, t.min, t.max);
    out << fmt::format("kills: median {:.1f}, range {:.0f} - {:.0f}\n", k.median, k.min, k.max);
    if (errors > 0) {
        out << fmt::format("engine errors: {}\n", errors);
    }
}

}  // namespace

int runBatch(const RunOptions& base, int seeds, unsigned jobs, std::ostream& out,
             const BatchProgress& progress) {
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(seeds));
    // From here on a stop signal ends the batch in order, its summary printed.
    const StopSignals signals;
    if (!base.quiet) {
        out << fmt::format("playing {} runs, {} at a time\n", seeds, jobs) << std::flush;
    }
    ProgressLine line(progress, base.quiet, seeds);
    line.show(0);

    // Results as runs finish (the statistics do not depend on their order): a batch asked for
    // many runs and stopped early holds only those that finished.
    std::vector<RunResult> results;
    std::vector<Child> running;
    int started = 0, done = 0;
    bool interrupted = false;
    while (done < seeds && !interrupted) {
        while (started < seeds && running.size() < jobs) {
            running.push_back(startRun(base, started++));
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
            results.push_back(finishRun(child));
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            line.show(++done);
        }
    }
    if (interrupted) {
        stopAll(running);
    }
    line.finish();

    printStatistics(results, seeds, out);
    if (interrupted) {
        return kInterruptedStatus;
    }
    for (const RunResult& r : results) {
        if (r.engineErrors > 0) {
            return 1;
        }
    }
    return 0;
}

}  // namespace zsim
