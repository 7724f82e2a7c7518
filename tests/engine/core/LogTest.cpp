#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LogCursor.h"
#include "engine/core/World.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine::log_literals;
using engine::Log;
using engine::LogLevel;
using engine::LogLine;

std::vector<std::string> texts(const Log& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines()) {
        out.push_back(line.text.str());
    }
    return out;
}

TEST(Log, TheRingKeepsTheNewestLinesInOrderAfterWrappingAndCountsEveryError) {
    Log log(3);
    log.info("one"_line);
    log.error(std::string("two"));
    log.info("three"_line);
    log.warning(std::string(40, 'x'));  // longer than any small-string buffer
    log.error("five"_line);
    EXPECT_EQ(texts(log), (std::vector<std::string>{"three", std::string(40, 'x'), "five"}));
    EXPECT_EQ(log.lines().front().level, LogLevel::Info);
    EXPECT_EQ(log.lines().back().level, LogLevel::Error);
    EXPECT_EQ(log.errorCount(), 2u) << "the error dropped from the ring still counts";
    EXPECT_EQ(log.count("five"), 1u);
    EXPECT_FALSE(log.contains("two"));
    // A slot that held an owned string then takes a literal, and the other way round.
    log.info("six"_line);
    log.info(std::string("seven"));
    log.info("eight"_line);
    EXPECT_EQ(texts(log), (std::vector<std::string>{"six", "seven", "eight"}));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
    log.info("again"_line);
    EXPECT_EQ(texts(log), std::vector<std::string>{"again"});
}

TEST(Log, ALongRingKeepsTheNewestLinesAsItFillsAndWraps) {
    // Rings long enough to take their whole room at once once past their first lines.
    for (const std::size_t capacity : {1023u, 1024u, 1025u, 5000u}) {
        SCOPED_TRACE(capacity);
        Log log(capacity);
        const std::size_t written = 2 * capacity + 7;
        for (std::size_t i = 0; i < written; ++i) {
            if (i % 2 == 0) {
                log.info(std::to_string(i));
            } else {
                log.info("odd"_line);
            }
            if (i == capacity / 2 || i == capacity + 1) {
                ASSERT_EQ(log.lines().size(), std::min(i + 1, capacity));
                EXPECT_EQ(log.lines().back().text.str(), i % 2 ? "odd" : std::to_string(i));
            }
        }
        const std::vector<std::string> kept = texts(log);
        ASSERT_EQ(kept.size(), capacity);
        for (std::size_t k = 0; k < capacity; ++k) {
            const std::size_t i = written - capacity + k;
            ASSERT_EQ(kept[k], i % 2 ? "odd" : std::to_string(i)) << "line " << k;
        }
    }
}

TEST(Log, ALiteralLineIsKeptWithoutACopy) {
    Log log(4);
    constexpr auto walk = "shloud walk"_line;
    for (int i = 0; i < 10; ++i) {
        log.info(walk);
    }
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.view().data(), walk.view().data());
    }
    EXPECT_EQ(log.count("shloud walk"), 4u);
}

TEST(Log, TheSinkSeesOnlyItsLevelsAndNothingIsKeptWhenNobodyListens) {
    struct Case {
        std::size_t capacity;
        bool sink;
        LogLevel minimum;
        std::vector<std::string> sunk;
        bool keepsInfo;
    };
    const Case cases[] = {
        {0, false, LogLevel::Info, {}, false},
        {0, true, LogLevel::Error, {"e"}, false},
        {0, true, LogLevel::Warning, {"w", "e"}, false},
        {5, true, LogLevel::Info, {"i", "w", "e"}, true},
        {5, false, LogLevel::Info, {}, true},
    };
    for (const Case& c : cases) {
        Log log(c.capacity);
        std::vector<std::string> sunk;
        if (c.sink) {
            log.setSink([&](const engine::LogLine& line) { sunk.push_back(line.text.str()); },
                        c.minimum);
        }
        EXPECT_EQ(log.keeps(LogLevel::Info), c.keepsInfo) << c.capacity;
        EXPECT_TRUE(!c.sink || log.keeps(LogLevel::Error));
        log.info("i"_line);
        log.warning(std::string("w"));
        log.error("e"_line);
        EXPECT_EQ(sunk, c.sunk) << c.capacity << " " << static_cast<int>(c.minimum);
        EXPECT_EQ(log.lines().size(), std::min<std::size_t>(c.capacity, 3));
        EXPECT_EQ(log.errorCount(), 1u);
    }
}

TEST(Log, RepeatedErrorsFromOneSourceAreFoldedIntoACountEverySecond) {
    Log log;
    double now = 0.0;
    std::uint64_t frame = 0;
    log.setClock([&] { return std::pair{frame, now}; });
    // 60 frames a second for 2.5 s: source 1 fails every frame, source 2 twice with the same
    // text, source 1 once with another text.
    for (frame = 0; frame < 150; ++frame) {
        now = static_cast<double>(frame) / 60.0;
        log.errorFrom(1, "boom");
        if (frame == 10 || frame == 20) {
            log.errorFrom(2, "boom");
        }
        if (frame == 30) {
            log.errorFrom(1, "other");
        }
        log.flushRepeats();
    }
    EXPECT_EQ(log.errorCount(), 153u);
    EXPECT_EQ(texts(log),
              (std::vector<std::string>{"boom", "boom", "other", "boom (60 more in the last 1.0 s)",
                                        "boom (1 more in the last 1.0 s)",
                                        "boom (60 more in the last 1.0 s)"}));
    log.flushRepeats(true);
    EXPECT_EQ(log.lines().back().text, "boom (29 more in the last 0.5 s)");
    // 1 + 60 + 60 + 29: every error of source 1 is in the written lines.

    // A source quiet for a second is forgotten: its next error is written in full.
    now += 2.0;
    log.errorFrom(1, "boom");
    EXPECT_EQ(log.lines().back().text, "boom");
    EXPECT_EQ(log.errorCount(), 154u);
}

class Thrower : public engine::Component {
  public:
    void onUpdate() override { throw std::runtime_error("broken every frame"); }
};
const engine::Registration<Thrower> throwerRegistration("LogTestThrower", nullptr);

TEST(Log, AComponentThatThrowsEveryFrameIsFoldedAndEveryErrorCounted) {
    test::TestWorld w;
    w.object("a").addComponent<Thrower>();
    w.object("b").addComponent<Thrower>();
    w.frames(150);  // 2.5 s
    w.log().flushRepeats(true);
    EXPECT_EQ(w.log().errorCount(), 300u);
    EXPECT_EQ(w.log().count("exception in LogTestThrower (per-frame step) on 'a': "
                            "broken every frame"),
              1u);
    std::size_t folded = 0;
    for (const auto& line : w.log().lines()) {
        EXPECT_EQ(line.level, LogLevel::Error);
        if (line.text.find(" more in the last ") != std::string_view::npos) {
            ++folded;
        }
    }
    // The first of each, then a count for each second and one for the last half second.
    EXPECT_EQ(w.log().lines().size(), 2u + folded);
    EXPECT_EQ(folded, 6u);
}

// A crowd writes the same fixed line many times a frame; the log keeps such a row as a count,
// yet every reader sees each line, in order, with its stamp, whatever the ring drops.
TEST(Log, RowsOfOneFixedLineReadAsSeparateLinesWhereverTheRingCutsThem) {
    struct Write {
        std::uint64_t frame;
        const char* text;
        bool literal;
        LogLevel level = LogLevel::Info;
    };
    struct Case {
        const char* what;
        std::size_t capacity;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"a row in one frame", 10, {{1, "a", true}, {1, "a", true}, {1, "a", true}}},
        {"a row cut by the ring",
         4,
         {{1, "b", true},
          {1, "a", true},
          {1, "a", true},
          {1, "a", true},
          {1, "a", true},
          {1, "a", true},
          {2, "c", true}}},
        {"a row longer than the ring",
         3,
         {{1, "a", true}, {1, "a", true}, {1, "a", true}, {1, "a", true}, {1, "a", true}}},
        {"new frames, other levels and texts break rows",
         20,
         {{1, "a", true},
          {2, "a", true},
          {2, "a", true, LogLevel::Warning},
          {2, "a", false},
          {2, "a", true},
          {2, "b", true},
          {2, "a", true},
          {3, "a", true}}},
        {"rows wrap round the ring again and again",
         5,
         {{1, "a", true},
          {1, "a", true},
          {2, "b", true},
          {2, "b", true},
          {2, "b", true},
          {3, "a", true},
          {3, "c", false},
          {3, "c", false},
          {4, "a", true},
          {4, "a", true},
          {4, "a", true},
          {4, "a", true},
          {4, "a", true},
          {4, "a", true},
          {5, "b", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log(c.capacity);
        std::uint64_t frame = 0;
        // Frames 2 and 3 share a time, as frames of a paused game do.
        auto timeOf = [](std::uint64_t f) { return 0.5 * static_cast<double>(f / 2); };
        log.setClock([&frame, timeOf] { return std::pair{frame, timeOf(frame)}; });
        std::vector<LogLine> seen;
        log.setSink([&seen](const engine::LogLine& line) { seen.push_back(line); });
        // What the log must read as: the newest `capacity` lines, one by one.
        std::vector<std::tuple<std::uint64_t, std::string, LogLevel>> expected;
        for (const Write& write : c.writes) {
            frame = write.frame;
            // A literal keeps its identity only as a constant, so each text has its own.
            const std::string_view text(write.text);
            if (write.literal) {
                log.write(write.level, text == "a" ? "a"_line : text == "b" ? "b"_line : "c"_line);
            } else {
                log.write(write.level, std::string(text));
            }
            expected.emplace_back(write.frame, std::string(text), write.level);
            if (expected.size() > c.capacity) {
                expected.erase(expected.begin());
            }
            ASSERT_EQ(log.lines().size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const engine::LogLine& line = log.lines()[i];
                EXPECT_EQ(line.frame, std::get<0>(expected[i])) << i;
                EXPECT_EQ(line.timeSeconds, timeOf(line.frame)) << i;
                EXPECT_EQ(line.text.view(), std::get<1>(expected[i])) << i;
                EXPECT_EQ(line.level, std::get<2>(expected[i])) << i;
            }
            EXPECT_EQ(seen.back().frame, write.frame);
            EXPECT_EQ(seen.back().text.view(), text);
        }
        EXPECT_EQ(seen.size(), c.writes.size()) << "the sink sees every line";
        std::vector<std::string> read;
        for (const auto& line : log.lines()) {
            read.push_back(line.text.str());
        }
        for (const char* text : {"a", "b", "c"}) {
            const auto n = static_cast<std::size_t>(
                std::count_if(expected.begin(), expected.end(),
                              [&](const auto& e) { return std::get<1>(e) == text; }));
            EXPECT_EQ(log.count(text), n) << text;
            EXPECT_EQ(log.contains(text), n > 0) << text;
            EXPECT_EQ(static_cast<std::size_t>(std::count(read.begin(), read.end(), text)), n)
                << text;
        }
    }
}

TEST(Log, KeptLinesStayInPlaceAndACursorReadsEachOnceAsTheRingGrowsToItsLimit) {
    // Rings that fill over several of their chunks of places (and one that ends part-way
    // through one): a line kept stays where the sink saw it while the ring grows, and a cursor
    // reading between frames takes every line once, in order, before the ring wraps and after.
    for (const std::size_t capacity : {2500u, 3072u, 200'000u}) {
        SCOPED_TRACE(capacity);
        Log log(capacity);
        std::uint64_t frame = 0;
        log.setClock([&frame] { return std::pair{frame, 0.1 * static_cast<double>(frame)}; });
        std::vector<const LogLine*> places;
        log.setSink([&places](const LogLine& line) { places.push_back(&line); });
        engine::LogCursor cursor;
        std::vector<std::string> taken;
        std::vector<std::string> written;
        const std::size_t perFrame = 700;
        const std::size_t frames = capacity > 10'000 ? 5 : 3 * capacity / perFrame;
        for (frame = 1; frame <= frames; ++frame) {
            for (std::size_t i = 0; i < perFrame; ++i) {
                written.push_back(std::to_string(frame) + ":" + std::to_string(i));
                log.info(std::string(written.back()));
            }
            // Repeats of one fixed line in a frame make one entry's row longer.
            log.info("AFTER DEATH"_line);
            log.info("AFTER DEATH"_line);
            written.insert(written.end(), 2, "AFTER DEATH");
            if (written.size() <= capacity) {
                // Nothing wrapped yet: every line the sink was handed is still where it was.
                for (std::size_t k = 0; k < written.size(); k += 97) {
                    ASSERT_EQ(&log.lines()[k], places[k]) << "line " << k << " moved";
                }
            }
            cursor.next(log, [&taken](const LogLine& line) { taken.push_back(line.text.str()); });
        }
        EXPECT_EQ(taken, written) << "the cursor took every line once, in order";
        ASSERT_EQ(log.lines().size(), std::min(capacity, written.size()));
        EXPECT_EQ(texts(log), std::vector<std::string>(
                                  written.end() - static_cast<std::ptrdiff_t>(log.lines().size()),
                                  written.end()));
        EXPECT_EQ(log.count("AFTER DEATH"),
                  static_cast<std::size_t>(
                      std::count(written.end() - static_cast<std::ptrdiff_t>(log.lines().size()),
                                 written.end(), std::string("AFTER DEATH"))));
        log.clear();
        EXPECT_TRUE(log.lines().empty());
        log.info("again"_line);
        EXPECT_EQ(texts(log), std::vector<std::string>{"again"}) << "a cleared ring fills again";
    }
}

}  // namespace
