#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"

namespace engine {

/// Walks a log's new lines: each call to `next` hands over the lines written since the call
/// before, found from the newest back (the log keeps a ring, so positions shift). Lines written
/// between frames carry the frame before, so the frame of the last line taken may still grow:
/// the cursor counts how many of its lines it took.
class LogCursor {
  public:
    /// Calls `take(line)` for every line written since the last call, oldest first.
    template <class Take>
    void next(const Log& log, Take&& take) {
        const Log::Lines& lines = log.lines();
        if (lines.empty()) {
            return;
        }
        std::size_t from = lines.size();
        while (from > 0 && lines[from - 1].frame >= frame_) {
            --from;
        }
        for (std::size_t skipped = 0;
             skipped < taken_ && from < lines.size() && lines[from].frame == frame_; ++skipped) {
            ++from;
        }
        for (std::size_t i = from; i < lines.size(); ++i) {
            take(lines[i]);
        }
        frame_ = lines.back().frame;
        taken_ = 0;
        for (std::size_t i = lines.size(); i > 0 && lines[i - 1].frame == frame_; --i) {
            ++taken_;
        }
    }

  private:
    std::uint64_t frame_ = 0;
    std::size_t taken_ = 0;
};

}  // namespace engine
