#include "engine/core/Log.h"

#include <algorithm>

#include <fmt/format.h>

namespace engine {

void Log::write(LogLevel level, std::string text) {
    LogLine line;
    if (clock_) {
        std::tie(line.frame, line.timeSeconds) = clock_();
    }
    line.level = level;
    line.text = std::move(text);
    if (level == LogLevel::Error) {
        ++errorCount_;
    }
    if (sink_) {
        sink_(line);
    }
    if (capacity_ == 0) {
        return;
    }
    if (lines_.size() == capacity_) {
        lines_.pop_front();
    }
    lines_.push_back(std::move(line));
}

std::size_t Log::count(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

bool Log::contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    });
}

void Log::clear() {
    lines_.clear();
    errorCount_ = 0;
}

std::string Log::format(const LogLine& line) {
    const char* prefix = line.level == LogLevel::Error     ? "error: "
                         : line.level == LogLevel::Warning ? "warning: "
                                                           : "";
    return fmt::format("[frame {} | {:.3f} s] {}{}", line.frame, line.timeSeconds, prefix,
                       line.text);
}

}  // namespace engine
