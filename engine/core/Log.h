#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// Text that lives as long as the program: a string literal. The log keeps a pointer to it and
/// never copies it, so a fixed line written every frame costs no allocation. Made only by
/// `"text"_line` (using namespace engine::log_literals), which refuses anything but a constant.
class LogLiteral {
  public:
    std::string_view view() const { return {text_, size_}; }

  private:
    friend consteval LogLiteral literalLine(const char* text, std::size_t size);
    constexpr LogLiteral(const char* text, std::size_t size) : text_(text), size_(size) {}
    const char* text_;
    std::size_t size_;
};

/// consteval: the text must be a constant, so it has static storage and outlives the log.
consteval LogLiteral literalLine(const char* text, std::size_t size) {
    return LogLiteral(text, size);
}

namespace log_literals {
/// log.info("in Patrol"_line): a fixed line stored without allocation.
consteval LogLiteral operator""_line(const char* text, std::size_t size) {
    return literalLine(text, size);
}
}  // namespace log_literals

/// The text of a kept line: either a literal (not copied) or a string the log owns.
class LogText {
  public:
    LogText() = default;
    std::string_view view() const { return literal_ ? std::string_view(literal_, size_) : owned_; }
    operator std::string_view() const { return view(); }
    /// The text as a string; a literal is copied on first use (readers such as tests only).
    const std::string& str() const;
    operator const std::string&() const { return str(); }
    char operator[](std::size_t i) const { return view()[i]; }
    std::size_t find(std::string_view fragment) const { return view().find(fragment); }
    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }
    friend bool operator==(const LogText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const LogText& text);

  private:
    friend class Log;
    void set(LogLiteral literal);
    void set(std::string&& owned);

    // The owned string keeps its capacity while the slot holds literals, so a slot that is
    // reused costs no allocation.
    mutable std::string owned_;
    const char* literal_ = nullptr;
    std::size_t size_ = 0;
};

/// One line of the engine log, stamped with the frame and the scaled time since start.
struct LogLine {
    std::uint64_t frame = 0;
    double timeSeconds = 0.0;
    LogLevel level = LogLevel::Info;
    LogText text;
};

/// The engine log. Every line the game writes lands here with its frame number and time; tests
/// read it back, the headless player prints it or writes it to a file through a sink.
///
/// The log keeps the most recent `capacity` lines in memory, in a ring whose slots are reused
/// (some game lines are written every frame by every enemy, so a long run must not get slower;
/// a fixed line that repeats the one before it in the same frame, as a crowd writes it, is kept
/// as a count on that line's slot, so it costs neither a slot nor memory traffic),
/// and counts every error ever written so a run can report failure. Fixed lines written every
/// frame should be literals (`"shloud walk"_line`): neither formatted nor copied. Code that
/// formats a line can ask `keeps(level)` first.
///
/// Errors reported with a source (`errorFrom`, as the engine does for a component's step that
/// throws) are folded: the first is written, repeats of the same text from the same source are
/// only counted, and once a second of game time has passed since the last written line a single
/// line says how many more there were. errorCount() still counts each one.
class Log {
  public:
    using Clock = std::function<std::pair<std::uint64_t, double>()>;
    using Sink = std::function<void(const LogLine&)>;

    /// A line whose source and text repeat within this much game time is folded into a count.
    static constexpr double kFoldSeconds = 1.0;

    explicit Log(std::size_t capacity = 200'000);
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }
    void write(LogLevel level, std::string text);

    void info(LogLiteral text) { write(LogLevel::Info, text); }
    void warning(LogLiteral text) { write(LogLevel::Warning, text); }
    void error(LogLiteral text) { write(LogLevel::Error, text); }
    void write(LogLevel level, LogLiteral text);

    /// An error from `source` (any stable identity, e.g. a component's slot): folded with the
    /// repeats of the same text from the same source, see above.
    void errorFrom(std::uint64_t source, std::string text);
    /// Writes the counts of folded repeats whose second has passed (the world calls this once a
    /// frame); with `all`, every pending count at once (at the end of a run).
    void flushRepeats(bool all = false);

    /// True when a line of `level` would be kept by the memory or the sink: a caller may skip
    /// formatting a line nobody keeps.
    bool keeps(LogLevel level) const { return capacity_ > 0 || (sink_ && level >= sinkLevel_); }

    /// Where the frame number and time of each line come from (the world sets this).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    /// Called for every line of `minimum` level or above as it is written (printing, a log file).
    void setSink(Sink sink, LogLevel minimum = LogLevel::Info) {
        sink_ = std::move(sink);
        sinkLevel_ = minimum;
    }

    /// The kept lines, oldest first.
    class Lines {
      public:
        class iterator {
          public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = LogLine;
            using difference_type = std::ptrdiff_t;
            using pointer = const LogLine*;
            using reference = const LogLine&;
            iterator() = default;
            iterator(const Lines* lines, std::size_t index) : lines_(lines), index_(index) {}
            const LogLine& operator*() const { return (*lines_)[index_]; }
            const LogLine* operator->() const { return &(*lines_)[index_]; }
            iterator& operator++() {
                ++index_;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++index_;
                return before;
            }
            bool operator==(const iterator& other) const { return index_ == other.index_; }

          private:
            const Lines* lines_ = nullptr;
            std::size_t index_ = 0;
        };

        std::size_t size() const { return log_.size_; }
        bool empty() const { return log_.size_ == 0; }
        const LogLine& operator[](std::size_t i) const { return log_.lineAt(i); }
        const LogLine& front() const { return (*this)[0]; }
        const LogLine& back() const { return (*this)[log_.size_ - 1]; }
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, log_.size_}; }

      private:
        friend class Log;
        explicit Lines(const Log& log) : log_(log) {}
        const Log& log_;
    };

    const Lines& lines() const { return view_; }
    std::size_t errorCount() const { return errorCount_; }
    /// Number of kept lines whose text is exactly `text`.
    std::size_t count(std::string_view text) const;
    /// True when a kept line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear();

    /// "[frame 12 | 0.200 s] text", with "warning: " or "error: " before warnings and errors.
    static std::string format(const LogLine& line);

  private:
    // One kept line, or a row of identical ones (a crowd writes the same fixed line in the same
    // frame): `repeats` lines equal to `line`, the first of them numbered `first` (the oldest
    // entry may have lost lines from its front since).
    struct Entry {
        LogLine line;
        std::uint64_t first = 0;
        std::uint64_t repeats = 0;
    };
    template <class Text>
    void writeLine(LogLevel level, Text&& text);
    // Keeps a line stamped `frame` and `time` and returns it; a fixed line equal to the last
    // one kept only makes that entry's row longer.
    template <class Text>
    const LogLine& keep(LogLevel level, std::uint64_t frame, double time, Text&& text);
    void dropOldestLine();
    // Places per chunk of the ring (88 KiB of entries, made as the lines reach them). A ring
    // smaller than a chunk is one chunk of its own size, so a place's chunk and index are a
    // shift and a mask for every ring: no division on the path a crowd writes a line a zombie.
    static constexpr std::size_t kChunkEntries = 1024;
    const Entry& place(std::size_t p) const {
        return chunks_[p / kChunkEntries][p % kChunkEntries];
    }
    Entry& place(std::size_t p) { return chunks_[p / kChunkEntries][p % kChunkEntries]; }
    // The place of entry k (k ≤ entries_, head_ < capacity_: the sum wraps at most once).
    std::size_t placeOf(std::size_t k) const {
        const std::size_t p = head_ + k;
        return p >= capacity_ ? p - capacity_ : p;
    }
    const Entry& entry(std::size_t k) const { return place(placeOf(k)); }
    Entry& entry(std::size_t k) { return place(placeOf(k)); }
    const LogLine& lineAt(std::size_t i) const;

    struct Fold {
        double lastWritten = 0.0;
        double lastSeen = 0.0;
        std::size_t pending = 0;
    };
    void writeRepeats(const std::pair<std::uint64_t, std::string>& key, Fold& fold);

    std::size_t capacity_;
    // The entries, oldest first from `head_`, round a ring of `capacity_` places; `size_` lines
    // kept in them, `written_` numbered so far. The places live in chunks of kChunkEntries,
    // each made when the ring first reaches it: the log holds memory only for the lines it has
    // kept, and a kept entry never moves (a crowd writes thousands of lines in one frame).
    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::size_t head_ = 0;
    std::size_t entries_ = 0;
    std::size_t size_ = 0;
    std::uint64_t written_ = 0;
    Lines view_{*this};
    LogLine scratch_;  // the line handed to the sink when the memory keeps nothing
    std::size_t errorCount_ = 0;
    Clock clock_;
    Sink sink_;
    LogLevel sinkLevel_ = LogLevel::Info;
    // Ordered, so the counts come out in the same order every run.
    std::map<std::pair<std::uint64_t, std::string>, Fold> folds_;
};

}  // namespace engine
