#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apps/zsim/RunOptions.h"

namespace zsim {

/// A shard file or shard option is wrong: says what and where.
class BatchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One run of a batch, as a shard file keeps it (one JSON line per run).
struct RunRecord {
    std::uint64_t seed = 0;
    /// What a shard file keeps of it: cleared, died, the time spent, the kills, the engine
    /// errors, the game time and the deaths.
    RunResult run;

    static RunRecord of(std::uint64_t seed, const RunResult& result);
    std::string jsonLine() const;
    /// Throws BatchError naming `where` (file:line) when the line is not a run's record.
    static RunRecord parse(std::string_view line, const std::string& where);
};

/// Shard `index` of `count` (0 <= index < count), as "I/N" on the command line; a Slurm array
/// task or a Kubernetes Indexed Job gives its index.
struct Shard {
    int index = 0;
    int count = 1;

    /// Throws BatchError unless `text` is "I/N" with 0 <= I < N.
    static Shard parse(const std::string& text);
    /// The seeds of this shard of the batch of seeds 1..`seeds`: a contiguous range, the shards
    /// of one batch together covering each seed once. Empty when there are more shards than
    /// seeds.
    std::vector<std::uint64_t> seedsOf(int seeds) const;
};

/// Reads the runs of shard files; a run that two files both hold is an error (the same shard
/// merged twice would count its runs twice), and so is a damaged line.
std::vector<RunRecord> readShardFiles(const std::vector<std::filesystem::path>& files);

/// The batch's figures: the clear rate, the spread of the time spent (with a histogram), of the
/// kills and of the deaths, and per level a small heat map of where players died. Runs are taken
/// in seed order, so shards merged print what one unsharded batch prints.
void printBatchSummary(std::vector<RunRecord> runs, std::ostream& out);

/// `zsim batch merge FILES...`. Returns the exit status.
int mergeCommand(const std::vector<std::filesystem::path>& files, std::ostream& out);

}  // namespace zsim
