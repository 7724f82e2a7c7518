#include "apps/zsim/BatchRunner.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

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

void drawProgress(std::ostream& out, int done, int total) {
    constexpr int kWidth = 30;
    const int filled = total ? done * kWidth / total : kWidth;
    out << '\r' << '[' << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
        << done << '/' << total << std::flush;
}

// Each run is a child process: the game keeps class-wide values (the kill count, the revive
// counter) for the life of a process, so runs must not share one.
struct Child {
    pid_t pid;
    int readFd;
    int index;
};

Child startRun(const RunOptions& base, int index) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("zsim batch: cannot make a pipe");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("zsim batch: cannot fork");
    }
    if (pid == 0) {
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
    return {pid, fds[0], index};
}

RunResult finishRun(const Child& child) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(child.readFd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.readFd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    RunResult r;
    std::istringstream in(text);
    int cleared = 0, died = 0;
    if (!(in >> cleared >> died >> r.timeSpentSeconds >> r.kills >> r.engineErrors)) {
        r.engineErrors = 1;
        r.endReason = "the run crashed";
    }
    r.cleared = cleared != 0;
    r.died = died != 0;
    return r;
}

}  // namespace

bool runBatch(const RunOptions& base, int seeds, unsigned jobs, std::ostream& out) {
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(seeds));
    std::vector<RunResult> results(static_cast<std::size_t>(seeds));
    out << fmt::format("playing {} runs, {} at a time\n", seeds, jobs);
    out.flush();
    drawProgress(out, 0, seeds);

    std::vector<Child> running;
    int started = 0, done = 0;
    while (done < seeds) {
        while (started < seeds && running.size() < jobs) {
            running.push_back(startRun(base, started++));
        }
        // Children finish in any order; wait for the oldest, the others keep running meanwhile.
        Child child = running.front();
        running.erase(running.begin());
        results[static_cast<std::size_t>(child.index)] = finishRun(child);
        drawProgress(out, ++done, seeds);
    }
    out << '\n';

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
    out << fmt::format("clear rate: {}/{} ({:.0f}%)\n", cleared, seeds, 100.0 * cleared / seeds);
    out << fmt::format("time spent (cleared runs): median {:.1f} s, range {:.1f} - {:.1f} s\n",
                       t.median, t.min, t.max);
    out << fmt::format("kills: median {:.1f}, range {:.0f} - {:.0f}\n", k.median, k.min, k.max);
    if (errors > 0) {
        out << fmt::format("engine errors: {}\n", errors);
    }
    return errors == 0;
}

}  // namespace zsim
