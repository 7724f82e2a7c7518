/*
 * Splits a batch's seeds among shards, keeps each run as one line of JSON, and turns a set of runs
 * into printed figures. A record made by RunRecord::of is written by jsonLine and read back by
 * parse, which readShardFiles calls line by line; the resulting list goes to printBatchSummary.
 * Bad input of either kind, a shard option or a shard file, is raised as BatchError. mergeCommand
 * catches that error and turns it into an exit status, so its caller needs no handler for it.
 */
#include "apps/zsim/BatchShards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace zsim {

namespace {

struct Spread {
    double median = 0, low = 0, high = 0, min = 0, max = 0, mean = 0;
};

// Median, 10th and 90th percentiles (nearest rank), range and mean.
Spread spread(std::vector<double> values) {
    // With no values everything is 0, which is what the summary prints for the time when no run
    // cleared. The code below reads the first and last value, so it needs at least one.
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // The nearest rank counts from 1: for 25 values, p = 0.1 gives ceil(2.5) = 3, the third
    // smallest, and p = 0.9 gives ceil(22.5) = 23. The clamp keeps the rank within 1..n before 1
    // is taken off for the index.
    auto rank = [&](double p) {
        const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(n)));
        return values[std::clamp<std::size_t>(i, 1, n) - 1];
    };
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    // An even count has no middle value, so the two around the middle are averaged: with 4 values,
    // those at index 1 and 2.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return {median, rank(0.1), rank(0.9), values.front(), values.back(), sum / n};
}

// Sorts the values into eight equally wide bins from the smallest to the largest and draws a bar
// for each, scaled so that the fullest bin fills the width. Fewer than two values print nothing.
void histogram(const std::vector<double>& values, const char* unit, std::ostream& out) {
    constexpr int kBins = 8;
    constexpr int kWidth = 40;
    if (values.size() < 2) {
        return;
    }
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    if (*hi - *lo < 1e-9) {
        return;  // all alike: the range above says it all
    }
    const double width = std::max((*hi - *lo) / kBins, 1e-9);
    std::array<int, kBins> bins{};
    for (double v : values) {
        // The largest value falls just past the end and is pulled back into the last bin. With
        // values from 10 to 50 a bin is 5 wide: 27 goes to bin 3, while 50 gives 8 and is counted
        // in bin 7.
        bins[std::min(kBins - 1, static_cast<int>((v - *lo) / width))]++;
    }
    const int most = *std::max_element(bins.begin(), bins.end());
    for (int b = 0; b < kBins; ++b) {
        // Rounds up, so a bin with a single value still shows a mark: with 100 in the fullest bin,
        // 1 gives (40 + 99) / 100 = 1 and 50 gives 20.
        const int bar = most ? (bins[b] * kWidth + most - 1) / most : 0;
        out << fmt::format("  {:6.1f} - {:6.1f} {} |{:<{}}| {}\n", *lo + b * width,
                           *lo + (b + 1) * width, unit, std::string(bar, '#'), kWidth, bins[b]);
    }
}

// Where players died on one level, seen from above (+Z up), denser characters for more deaths.
void heatMap(const std::string& scene, const std::vector<RunResult::Death>& deaths,
             std::ostream& out) {
    constexpr int kColumns = 48, kRows = 14;
    constexpr std::string_view kShades = ".:-=+*#%@";
    // Needs at least one death. The summary keeps to that, since a scene enters its map only
    // together with a death.
    float minX = deaths[0].x, maxX = deaths[0].x, minZ = deaths[0].z, maxZ = deaths[0].z;
    for (const auto& d : deaths) {
        minX = std::min(minX, d.x);
        maxX = std::max(maxX, d.x);
        minZ = std::min(minZ, d.z);
        maxZ = std::max(maxZ, d.z);
    }
    // A span of at least 1 keeps the divisions below from dividing by zero when the deaths share
    // one x or one z.
    const float spanX = std::max(maxX - minX, 1.0f), spanZ = std::max(maxZ - minZ, 1.0f);
    std::vector<int> cells(kColumns * kRows, 0);
    for (const auto& d : deaths) {
        const int c = std::min(kColumns - 1, static_cast<int>((d.x - minX) / spanX * kColumns));
        // Rows count down from the largest z, which puts +Z at the top of the map. As with the
        // columns, a death on the far edge would land one past the end, so it is held to the last
        // row.
        const int r = std::min(kRows - 1, static_cast<int>((maxZ - d.z) / spanZ * kRows));
        ++cells[r * kColumns + c];
    }
    const int most = *std::max_element(cells.begin(), cells.end());
    out << fmt::format(
        "where players died in {} ({} deaths; x {:.0f} .. {:.0f}, z {:.0f} .. "
        "{:.0f}; darkest: {} in one cell):\n",
        scene, deaths.size(), minX, maxX, minZ, maxZ, most);
    out << "  +" << std::string(kColumns, '-') << "+\n";
    for (int r = 0; r < kRows; ++r) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            const int n = cells[r * kColumns + c];
            // Shades are relative to the fullest cell, and n - 1 gives a single death the lightest
            // one. With 3 deaths in the fullest cell, 1, 2 and 3 deaths take shades 0, 3 and 6 of
            // the nine.
            line += n == 0 ? ' '
                           : kShades[std::min<std::size_t>(
                                 kShades.size() - 1,
                                 static_cast<std::size_t>(n - 1) * kShades.size() / most)];
        }
        out << "  |" << line << "|\n";
    }
    out << "  +" << std::string(kColumns, '-') << "+\n";
}

}  // namespace

RunRecord RunRecord::of(std::uint64_t seed, const RunResult& r) {
    return {seed, r};
}

std::string RunRecord::jsonLine() const {
    nlohmann::json deathsAt = nlohmann::json::array();
    for (const auto& d : run.deaths) {
        // A death is stored as an array of scene, x and z, which parse reads back by position, so
        // the order must stay the same in both.
        deathsAt.push_back({d.scene, d.x, d.z});
    }
    // parse requires each of these keys, so a key renamed or added here has to change there too,
    // and shard files written before such a change may no longer read.
    const nlohmann::json j = {{"seed", seed},
                              {"cleared", run.cleared},
                              {"died", run.died},
                              {"timeSpent", run.timeSpentSeconds},
                              {"kills", run.kills},
                              {"engineErrors", run.engineErrors},
                              {"gameSeconds", run.gameSeconds},
                              {"deaths", deathsAt}};
    return j.dump();
}

RunRecord RunRecord::parse(std::string_view line, const std::string& where) {
    // With exceptions turned off, broken JSON comes back as a discarded value and gets the same
    // message as valid JSON that is not an object.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        throw BatchError(fmt::format("{}: not a JSON object", where));
    }
    // A missing key, a short death array and a value of the wrong type all throw a JSON exception,
    // which is turned into a BatchError that names the line. Extra keys are ignored.
    try {
        RunRecord r;
        r.seed = j.at("seed").get<std::uint64_t>();
        r.run.cleared = j.at("cleared").get<bool>();
        r.run.died = j.at("died").get<bool>();
        r.run.timeSpentSeconds = j.at("timeSpent").get<double>();
        r.run.kills = j.at("kills").get<int>();
        r.run.engineErrors = j.at("engineErrors").get<std::size_t>();
        r.run.gameSeconds = j.at("gameSeconds").get<double>();
        for (const auto& d : j.at("deaths")) {
            r.run.deaths.push_back(
                {d.at(0).get<std::string>(), d.at(1).get<float>(), d.at(2).get<float>()});
        }
        return r;
    } catch (const nlohmann::json::exception& e) {
        throw BatchError(fmt::format("{}: not a run's record: {}", where, e.what()));
    }
}

Shard Shard::parse(const std::string& text) {
    Shard s;
    int used = 0;
    // %n stores how many characters were read and does not add to the count sscanf returns.
    // Comparing it with the length refuses trailing text: "1/4x" yields both numbers but uses only
    // 3 of 4 characters.
    const bool read = std::sscanf(text.c_str(), "%d/%d%n", &s.index, &s.count, &used) == 2 &&
                      static_cast<std::size_t>(used) == text.size();
    if (!read || s.count < 1 || s.index < 0 || s.index >= s.count) {
        throw BatchError(fmt::format(
            "--shard {}: expected I/N with 0 <= I < N (shard I of N, counted from 0)", text));
    }
    return s;
}

std::vector<std::uint64_t> Shard::seedsOf(int seeds) const {
    // Shard i takes seeds i*S/N+1 .. (i+1)*S/N: sizes differ by one at most.
    const auto total = static_cast<std::int64_t>(seeds);
    // Each shard starts right after the previous one's last seed, as both come from the same
    // division. Ten seeds in 3 shards give 1..3, 4..6 and 7..10. The products are worked out in 64
    // bits, so a large batch does not overflow an int.
    const std::int64_t first = total * index / count + 1;
    const std::int64_t last = total * (index + 1) / count;
    std::vector<std::uint64_t> out;
    for (std::int64_t s = first; s <= last; ++s) {
        out.push_back(static_cast<std::uint64_t>(s));
    }
    return out;
}

std::vector<RunRecord> readShardFiles(const std::vector<std::filesystem::path>& files) {
    std::vector<RunRecord> runs;
    std::map<std::uint64_t, std::string> seenIn;
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) {
            throw BatchError(fmt::format("{}: cannot open the shard file", file.string()));
        }
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            // Blank lines are skipped, also those holding just a carriage return, but they are
            // still counted so that the reported line numbers match the file.
            if (line.find_first_not_of(" \t\r") == std::string::npos) {
                continue;
            }
            const std::string where = fmt::format("{}:{}", file.string(), number);
            RunRecord r = RunRecord::parse(line, where);
            // emplace leaves an earlier entry alone, so on a repeated seed `it` still holds the
            // place where it was first read. This also catches a seed repeated within one file.
            const auto [it, fresh] = seenIn.emplace(r.seed, where);
            if (!fresh) {
                throw BatchError(
                    fmt::format("{}: seed {} is already in {}; was a shard merged "
                                "twice?",
                                where, r.seed, it->second));
            }
            runs.push_back(std::move(r));
        }
    }
    return runs;
}

void printBatchSummary(std::vector<RunRecord> runs, std::ostream& out) {
    std::sort(runs.begin(), runs.end(),
              [](const RunRecord& a, const RunRecord& b) { return a.seed < b.seed; });
    const std::size_t n = runs.size();
    if (n == 0) {
        out << "no runs\n";
        return;
    }
    int cleared = 0, runsWithDeath = 0, gameOvers = 0;
    std::size_t errors = 0, deaths = 0;
    std::vector<double> times, kills, deathCounts;
    std::map<std::string, std::vector<RunResult::Death>> deathsByScene;
    for (const RunRecord& record : runs) {
        const RunResult& r = record.run;
        cleared += r.cleared ? 1 : 0;
        runsWithDeath += r.deaths.empty() ? 0 : 1;
        gameOvers += r.died ? 1 : 0;
        errors += r.engineErrors;
        deaths += r.deaths.size();
        // Only cleared runs give a time, so this list can be shorter than the others, or empty.
        if (r.cleared) {
            times.push_back(r.timeSpentSeconds);
        }
        kills.push_back(r.kills);
        deathCounts.push_back(static_cast<double>(r.deaths.size()));
        for (const auto& d : r.deaths) {
            deathsByScene[d.scene].push_back(d);
        }
    }
    out << fmt::format("runs: {} (seeds {} .. {})\n", n, runs.front().seed, runs.back().seed);
    out << fmt::format("clear rate: {}/{} ({:.0f}%)\n", cleared, n, 100.0 * cleared / n);
    const Spread t = spread(times);
    out << fmt::format(
        "time spent (cleared runs): median {:.1f} s, 10-90% {:.1f} - {:.1f} s, range {:.1f} - "
        "{:.1f} s\n",
        t.median, t.low, t.high, t.min, t.max);
    histogram(times, "s", out);
    const Spread k = spread(kills);
    out << fmt::format("kills: median {:.1f}, mean {:.2f}, range {:.0f} - {:.0f}\n", k.median,
                       k.mean, k.min, k.max);
    const Spread d = spread(deathCounts);
    out << fmt::format(
        "deaths: {} in all, in {} of {} runs ({:.0f}%), at most {:.0f} in one run; game-over "
        "panels (deaths or the countdown running out) in {} runs\n",
        deaths, runsWithDeath, n, 100.0 * runsWithDeath / n, d.max, gameOvers);
    for (const auto& [scene, at] : deathsByScene) {
        heatMap(scene, at, out);
    }
    if (errors > 0) {
        out << fmt::format("engine errors: {}\n", errors);
    }
}

// Exits with 0 when the runs are free of engine errors, 1 when a run had some, and 2 when a file
// could not be read. All files are read before anything is printed, so a bad line yields its
// message and no partial figures.
int mergeCommand(const std::vector<std::filesystem::path>& files, std::ostream& out) {
    try {
        const std::vector<RunRecord> runs = readShardFiles(files);
        printBatchSummary(runs, out);
        for (const RunRecord& r : runs) {
            if (r.run.engineErrors > 0) {
                return 1;
            }
        }
        return 0;
    } catch (const BatchError& e) {
        out << "zsim: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace zsim
