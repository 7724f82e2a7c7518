#pragma once

#include <filesystem>
#include <ostream>

#include "apps/zsim/BatchShards.h"
#include "apps/zsim/RunOptions.h"

namespace zsim {

/// Where a batch shows how far it is. On a terminal, a bar redrawn in place; elsewhere (a log, a
/// pipe, CI) a plain line at every tenth of the runs, so the output stays readable.
struct BatchProgress {
    std::ostream* out = nullptr;
    bool terminal = false;
};

/// Exit status of an interrupted batch, as a shell reports a process ended by SIGINT.
constexpr int kInterruptedStatus = 130;

/// Plays the campaign on the seeds of `shard` of the batch of seeds 1..`seeds` (the whole batch
/// with the default shard 0/1), `jobs` runs at a time in child processes (0: one per core), then
/// prints the batch's figures on `out` (see printBatchSummary). Progress goes to `progress`
/// unless `base.quiet`. With `jsonFile`, one JSON line per finished run goes there too, for
/// `zsim batch merge`. SIGINT or SIGTERM stops the running children (none is left behind) and
/// prints the summary of the runs finished so far, marked as partial. Returns the exit status:
/// 0, 1 when any run hit an engine error (or the JSON file could not be written), or
/// kInterruptedStatus.
int runBatch(const RunOptions& base, int seeds, unsigned jobs, const Shard& shard,
             const std::filesystem::path& jsonFile, std::ostream& out,
             const BatchProgress& progress);

}  // namespace zsim
