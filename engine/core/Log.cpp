/*
 * Records log lines in a bounded ring and passes those at or above a set level to an optional
 * sink. Every write goes through writeLine(), which stamps frame and time from the clock when
 * there is one. Equal literals in a row share one entry with a count, so size_ counts lines while
 * entries_ counts entries, and lineAt() maps the first to the second. Separately, errorFrom()
 * holds back repeats of an error from the same source; flushRepeats() writes out the counts still
 * held once that source goes quiet.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <ostream>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

namespace engine {

std::ostream& operator<<(std::ostream& out, const LogText& text) {
    return out << text.view();
}

const std::string& LogText::str() const {
    // set() empties owned_ for a literal, so differing sizes mean the copy has not been made yet.
    // It is made on the first call and reused after that.
    if (literal_ && owned_.size() != size_) {
        owned_.assign(literal_, size_);
    }
    return owned_;
}

void LogText::set(LogLiteral literal) {
    owned_.clear();
    literal_ = literal.view().data();
    size_ = literal.view().size();
}

void LogText::set(std::string&& owned) {
    owned_ = std::move(owned);
    literal_ = nullptr;
    size_ = 0;
}

Log::Log(std::size_t capacity) : capacity_(capacity) {}

template <class Text>
void Log::writeLine(LogLevel level, Text&& text) {
    const bool toSink = sink_ && level >= sinkLevel_;
    // With neither a ring nor a sink for this level, the clock is not even read.
    if (capacity_ == 0 && !toSink) {
        return;
    }
    std::uint64_t frame = 0;
    double time = 0.0;
    if (clock_) {
        std::tie(frame, time) = clock_();
    }
    const LogLine* line = &scratch_;
    if (capacity_ > 0) {
        line = &keep(level, frame, time, std::forward<Text>(text));
    } else {
        scratch_.frame = frame;
        scratch_.timeSeconds = time;
        scratch_.level = level;
        scratch_.text.set(std::forward<Text>(text));
    }
    if (toSink) {
        sink_(*line);
    }
}

template <class Text>
const LogLine& Log::keep(LogLevel level, std::uint64_t frame, double time, Text&& text) {
    // The limit is on lines, not entries: at capacity 3, one entry repeated three times is full.
    // Room is made before the last entry is looked at, since dropping a line may remove that very
    // entry.
    if (size_ == capacity_) {
        dropOldestLine();
    }
    ++size_;
    ++written_;
    if constexpr (std::is_same_v<std::decay_t<Text>, LogLiteral>) {
        if (entries_ > 0) {
            Entry& last = entry(entries_ - 1);
            const LogText& kept = last.line.text;
            // Compares the literal's address and length, not its characters. Owned text never
            // folds here, even when equal.
            if (kept.literal_ == text.view().data() && kept.size_ == text.view().size() &&
                last.line.frame == frame && last.line.timeSeconds == time &&
                last.line.level == level) {
                // Only storage is folded: writeLine() still hands the sink each repeat.
                ++last.repeats;
                return last.line;
            }
        }
    }
    // The ring fills its places in order, so a new chunk is needed exactly when the next place
    // is the first of one not made yet.
    const std::size_t next = placeOf(entries_);
    if (next / kChunkEntries == chunks_.size()) {
        chunks_.push_back(std::make_unique<Entry[]>(std::min(kChunkEntries, capacity_ - next)));
    }
    ++entries_;
    Entry& added = place(next);
    // Line numbers count from 0 over all lines kept so far; written_ already includes this one.
    added.first = written_ - 1;
    added.repeats = 1;
    added.line.frame = frame;
    added.line.timeSeconds = time;
    added.line.level = level;
    added.line.text.set(std::forward<Text>(text));
    return added.line;
}

void Log::dropOldestLine() {
    // Its first line number is left as it was: lines are found by the entry after them.
    if (--entry(0).repeats == 0) {
        head_ = placeOf(1);
        --entries_;
    }
    --size_;
}

const LogLine& Log::lineAt(std::size_t i) const {
    // The last entry whose first line is at or before line i.
    const std::uint64_t number = written_ - size_ + i;
    std::size_t lo = 0;
    std::size_t hi = entries_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (entry(mid).first <= number) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return entry(lo - 1).line;
}

void Log::write(LogLevel level, std::string text) {
    if (level == LogLevel::Error) {
        ++errorCount_;
    }
    writeLine(level, std::move(text));
}

void Log::write(LogLevel level, LogLiteral text) {
    if (level == LogLevel::Error) {
        ++errorCount_;
    }
    writeLine(level, text);
}

// The first error of a source and text is written in full; later ones only raise pending until
// kFoldSeconds have passed since the last written line. Each call counts in errorCount_, and the
// summary lines add nothing to it.
void Log::errorFrom(std::uint64_t source, std::string text) {
    ++errorCount_;
    const double now = clock_ ? clock_().second : 0.0;
    std::pair key{source, std::move(text)};
    auto it = folds_.find(key);
    if (it == folds_.end()) {
        // Writes a copy, because the key's text is moved into folds_ next.
        writeLine(LogLevel::Error, std::string(key.second));
        folds_.emplace(std::move(key), Fold{now, now, 0});
        return;
    }
    Fold& fold = it->second;
    ++fold.pending;
    fold.lastSeen = now;
    if (now - fold.lastWritten >= kFoldSeconds) {
        writeRepeats(it->first, fold);
    }
}

void Log::writeRepeats(const std::pair<std::uint64_t, std::string>& key, Fold& fold) {
    // Without a clock, the time the error was last seen stands in for now.
    const double now = clock_ ? clock_().second : fold.lastSeen;
    writeLine(LogLevel::Error, fmt::format("{} ({} more in the last {:.1f} s)", key.second,
                                           fold.pending, now - fold.lastWritten));
    fold.pending = 0;
    fold.lastWritten = now;
}

// With `all`, each held count is written and every source forgotten, whatever its age. Otherwise
// both depend on kFoldSeconds, the first measured from the last write and the second from the last
// error.
void Log::flushRepeats(bool all) {
    const double now = clock_ ? clock_().second : 0.0;
    for (auto it = folds_.begin(); it != folds_.end();) {
        Fold& fold = it->second;
        if (fold.pending > 0 && (all || now - fold.lastWritten >= kFoldSeconds)) {
            writeRepeats(it->first, fold);
        }
        // A quiet source is forgotten, so its next error is written in full again.
        if (fold.pending == 0 && (all || now - fold.lastSeen >= kFoldSeconds)) {
            it = folds_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t Log::count(std::string_view text) const {
    std::size_t found = 0;
    for (std::size_t k = 0; k < entries_; ++k) {
        const Entry& e = entry(k);
        // Adds the repeats, so a literal folded three times counts as 3.
        found += e.line.text == text ? static_cast<std::size_t>(e.repeats) : 0;
    }
    return found;
}

bool Log::contains(std::string_view fragment) const {
    for (std::size_t k = 0; k < entries_; ++k) {
        if (entry(k).line.text.find(fragment) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Held-back repeats are dropped unwritten. written_ keeps running, which lineAt() allows for by
// counting back from it.
void Log::clear() {
    chunks_.clear();
    head_ = 0;
    entries_ = 0;
    size_ = 0;
    errorCount_ = 0;
    folds_.clear();
}

// A warning "low" in frame 12 at 0.5 s gives "[frame 12 | 0.500 s] warning: low"; levels other
// than error and warning get no prefix.
std::string Log::format(const LogLine& line) {
    const char* prefix = line.level == LogLevel::Error     ? "error: "
                         : line.level == LogLevel::Warning ? "warning: "
                                                           : "";
    return fmt::format("[frame {} | {:.3f} s] {}{}", line.frame, line.timeSeconds, prefix,
                       line.text.view());
}

}  // namespace engine
