#include "engine/core/Log.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

namespace engine {

std::ostream& operator<<(std::ostream& out, const LogText& text) {
    return out << text.view();
}

const std::string& LogText::str() const {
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

namespace {
constexpr std::size_t kLinesBeforeFullRing = 1024;
}  // namespace

Log::Log(std::size_t capacity) : capacity_(capacity) {}

LogLine& Log::append(LogLevel level) {
    LogLine* line = &scratch_;
    if (capacity_ > 0) {
        // The ring grows to its capacity as lines come, then reuses its oldest slot. A log that
        // gets past a few pages of lines takes the whole ring's room at once: the pages become
        // resident only as lines fill them, where growing by doubling would hold the old and
        // the new ring together (a crowd's log fills 200,000 lines in seconds).
        if (ring_.size() < capacity_) {
            if (ring_.size() == ring_.capacity() && ring_.size() >= kLinesBeforeFullRing) {
                ring_.reserve(capacity_);
            }
            ring_.emplace_back();
            line = &ring_.back();
            ++size_;
        } else {
            line = &ring_[head_];
            head_ = (head_ + 1) % ring_.size();
        }
    }
    if (clock_) {
        std::tie(line->frame, line->timeSeconds) = clock_();
    } else {
        line->frame = 0;
        line->timeSeconds = 0.0;
    }
    line->level = level;
    return *line;
}

template <class Text>
void Log::writeLine(LogLevel level, Text&& text) {
    const bool toSink = sink_ && level >= sinkLevel_;
    if (capacity_ == 0 && !toSink) {
        return;
    }
    LogLine& line = append(level);
    line.text.set(std::forward<Text>(text));
    if (toSink) {
        sink_(line);
    }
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

void Log::errorFrom(std::uint64_t source, std::string text) {
    ++errorCount_;
    const double now = clock_ ? clock_().second : 0.0;
    std::pair key{source, std::move(text)};
    auto it = folds_.find(key);
    if (it == folds_.end()) {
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
    const double now = clock_ ? clock_().second : fold.lastSeen;
    writeLine(LogLevel::Error, fmt::format("{} ({} more in the last {:.1f} s)", key.second,
                                           fold.pending, now - fold.lastWritten));
    fold.pending = 0;
    fold.lastWritten = now;
}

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
    return static_cast<std::size_t>(std::count_if(
        view_.begin(), view_.end(), [&](const LogLine& l) { return l.text == text; }));
}

bool Log::contains(std::string_view fragment) const {
    return std::any_of(view_.begin(), view_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string_view::npos;
    });
}

void Log::clear() {
    ring_.clear();
    head_ = 0;
    size_ = 0;
    errorCount_ = 0;
    folds_.clear();
}

std::string Log::format(const LogLine& line) {
    const char* prefix = line.level == LogLevel::Error     ? "error: "
                         : line.level == LogLevel::Warning ? "warning: "
                                                           : "";
    return fmt::format("[frame {} | {:.3f} s] {}{}", line.frame, line.timeSeconds, prefix,
                       line.text.view());
}

}  // namespace engine
