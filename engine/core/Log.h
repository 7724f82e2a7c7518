#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// One line of the engine log, stamped with the frame and the scaled time since start.
struct LogLine {
    std::uint64_t frame = 0;
    double timeSeconds = 0.0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

/// The engine log. Every line the game writes lands here with its frame number and time; tests
/// read it back, the headless player prints it or writes it to a file through a sink.
///
/// The log keeps the most recent `capacity` lines in memory (some game lines are written every
/// frame by every enemy), but counts every error ever written so a run can report failure.
class Log {
  public:
    using Clock = std::function<std::pair<std::uint64_t, double>()>;
    using Sink = std::function<void(const LogLine&)>;

    explicit Log(std::size_t capacity = 200'000) : capacity_(capacity) {}

    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    void write(LogLevel level, std::string text);

    /// Where the frame number and time of each line come from (the world sets this).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    /// Called for every line as it is written (printing, a log file).
    void setSink(Sink sink) { sink_ = std::move(sink); }

    const std::deque<LogLine>& lines() const { return lines_; }
    std::size_t errorCount() const { return errorCount_; }
    /// Number of kept lines whose text is exactly `text`.
    std::size_t count(std::string_view text) const;
    /// True when a kept line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear();

    /// "[frame 12 | 0.200 s] text", with "warning: " or "error: " before warnings and errors.
    static std::string format(const LogLine& line);

  private:
    std::size_t capacity_;
    std::deque<LogLine> lines_;
    std::size_t errorCount_ = 0;
    Clock clock_;
    Sink sink_;
};

}  // namespace engine
