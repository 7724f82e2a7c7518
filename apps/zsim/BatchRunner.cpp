/*
 * Plays one game run per seed, several at a time, each in a forked child that sends its result
 * back as one JSON line through a pipe. The parent keeps a queue of children, reads the oldest one
 * to its end, and then fills the freed slot. Results are stored by seed position and go to the
 * optional JSON file and the summary.
 */
#include "apps/zsim/BatchRunner.h"

#include <algorithm>
#include <fstream>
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

void drawProgress(std::ostream& out, int done, int total) {
    // The division rounds down: 5 of 20 runs fill 5 * 30 / 20 = 7 cells. A total of 0 draws a full
    // bar instead of dividing by zero.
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
    std::size_t index;
    std::uint64_t seed;
};

Child startRun(const RunOptions& base, std::size_t index, std::uint64_t seed) {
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
        options.seed = seed;
        options.quiet = true;
        // All children start from the same base options, so a log path left in place would be
        // shared by every run.
        options.logFile.clear();
        std::ostringstream silent;
        Session session(options, silent);
        const RunResult r = session.run();
        const std::string line = RunRecord::of(seed, r).jsonLine() + "\n";
        [[maybe_unused]] const auto written = write(fds[1], line.data(), line.size());
        close(fds[1]);
        // Leaves without the parent's exit handlers or a flush of stream buffers copied by the
        // fork.
        _exit(0);
    }
    // The parent must drop its own write end, or the read loop in finishRun would never see the
    // end of the pipe.
    close(fds[1]);
    return {pid, fds[0], index, seed};
}

RunRecord finishRun(const Child& child) {
    std::string text;
    char buffer[256];
    // Read before waiting: a child whose output overfills the pipe blocks in write and could not
    // exit until someone reads.
    for (ssize_t n; (n = read(child.readFd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.readFd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    try {
        return RunRecord::parse(text, fmt::format("the run of seed {}", child.seed));
    } catch (const BatchError&) {
        // Output that does not parse still yields a record for its seed, and its one engine error
        // makes the whole batch return false.
        RunRecord crashed;
        crashed.seed = child.seed;
        crashed.run.engineErrors = 1;
        crashed.run.endReason = "the run crashed";
        return crashed;
    }
}

}  // namespace

bool runBatch(const RunOptions& base, int seeds, unsigned jobs, const Shard& shard,
              const std::filesystem::path& jsonFile, std::ostream& out) {
    const std::vector<std::uint64_t> seedList = shard.seedsOf(seeds);
    const int total = static_cast<int>(seedList.size());
    if (jobs == 0) {
        jobs = std::max(1u, std::thread::hardware_concurrency());
    }
    // No more jobs than runs, but at least one: 8 jobs for 3 runs become 3, and an empty shard
    // gives 1.
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(total)));
    std::vector<RunRecord> results(seedList.size());
    out << fmt::format("playing {} runs, {} at a time", total, jobs);
    if (shard.count > 1) {
        out << fmt::format(" (shard {}/{} of {} seeds)", shard.index, shard.count, seeds);
    }
    if (base.skill) {
        out << fmt::format(" as {} players", skillName(*base.skill));
    }
    out << '\n';
    out.flush();
    drawProgress(out, 0, total);

    std::vector<Child> running;
    std::size_t started = 0;
    int done = 0;
    while (done < total) {
        while (started < seedList.size() && running.size() < jobs) {
            running.push_back(startRun(base, started, seedList[started]));
            ++started;
        }
        // Children finish in any order; wait for the oldest, the others keep running meanwhile.
        Child child = running.front();
        running.erase(running.begin());
        // Storing by index keeps the results in seed order, whatever order the children end in.
        results[child.index] = finishRun(child);
        drawProgress(out, ++done, total);
    }
    out << '\n';

    std::size_t errors = 0;
    for (const RunRecord& r : results) {
        errors += r.run.engineErrors;
    }
    if (!jsonFile.empty()) {
        std::ofstream json(jsonFile);
        for (const RunRecord& r : results) {
            json << r.jsonLine() << '\n';
        }
        // Closing first flushes the buffer, so the check below catches a failed late write as well
        // as a failed open.
        json.close();
        if (!json) {
            out << fmt::format("zsim: cannot write {}\n", jsonFile.string());
            return false;
        }
    }
    printBatchSummary(results, out);
    return errors == 0;
}

}  // namespace zsim
