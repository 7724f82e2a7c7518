#pragma once

#include <ostream>

#include "apps/zsim/RunOptions.h"

namespace zsim {

/// Plays the campaign on seeds 1..`seeds`, `jobs` runs at a time in child processes (0: one per
/// core), with a
/// progress bar on `out`, then prints the clear rate and the median and range of the time spent
/// and the kills. Returns false when any run hit an engine error.
bool runBatch(const RunOptions& base, int seeds, unsigned jobs, std::ostream& out);

}  // namespace zsim
