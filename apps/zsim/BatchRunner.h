#pragma once

#include <filesystem>
#include <ostream>

#include "apps/zsim/BatchShards.h"
#include "apps/zsim/RunOptions.h"

namespace zsim {

/// Plays the campaign on the seeds of `shard` of the batch of seeds 1..`seeds` (the whole batch
/// with the default shard 0/1), `jobs` runs at a time in child processes (0: one per core), with
/// a progress bar on `out`, then prints the batch's figures (see printBatchSummary). With
/// `jsonFile`, one JSON line per run goes there too, for `zsim batch merge`. Returns false when
/// any run hit an engine error.
bool runBatch(const RunOptions& base, int seeds, unsigned jobs, const Shard& shard,
              const std::filesystem::path& jsonFile, std::ostream& out);

}  // namespace zsim
