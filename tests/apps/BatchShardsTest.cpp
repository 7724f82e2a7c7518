/*
 * Checks that a batch of runs can be split into shards and merged again, and that the simulated
 * player's skill behaves as expected. The shard tests compare printed summaries, seed sets and
 * error texts, mostly through files in temporary directories. One skill test plays two batches and
 * compares how many runs clear; the last tests feed HumanTraits positions and times directly,
 * without playing a run.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "apps/zsim/BatchRunner.h"
#include "apps/zsim/BatchShards.h"
#include "apps/zsim/HumanTraits.h"
#include "tests/apps/WarmCache.h"

namespace {

const std::filesystem::path kBuildList =
    std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";

zsim::RunOptions campaign() {
    zsim::RunOptions options;
    options.buildList = kBuildList;
    options.cacheDir = test::warmPackCache(kBuildList);
    return options;
}

std::string summaryOf(const std::vector<std::filesystem::path>& files) {
    std::ostringstream out;
    // Comparing this text checks all the printed figures at once.
    zsim::printBatchSummary(zsim::readShardFiles(files), out);
    return out.str();
}

TEST(BatchShards, FourShardsMergedEqualTheWholeBatch) {
    test::TempDir dir;
    std::ostringstream progress;
    zsim::RunOptions options = campaign();
    options.skill = zsim::Skill::Novice;  // runs that differ: deaths, spread times
    ASSERT_TRUE(zsim::runBatch(options, 10, 4, {}, dir / "whole.json", progress));
    std::vector<std::filesystem::path> shards;
    for (int i = 0; i < 4; ++i) {
        shards.push_back(dir / ("shard" + std::to_string(i) + ".json"));
        // Ten seeds do not divide evenly by four, so the shards differ in size: two hold 3 runs
        // and two hold 2.
        ASSERT_TRUE(zsim::runBatch(options, 10, 2, zsim::Shard{i, 4}, shards.back(), progress));
    }
    const std::string whole = summaryOf({dir / "whole.json"});
    // Makes sure the summary has real content, as two equally empty ones would also match.
    EXPECT_NE(whole.find("runs: 10 (seeds 1 .. 10)"), std::string::npos) << whole;
    // Listed in any order, the shards give the whole batch's figures.
    EXPECT_EQ(summaryOf({shards[2], shards[0], shards[3], shards[1]}), whole);
    EXPECT_NE(summaryOf({shards[0], shards[1], shards[2]}), whole) << "a missing shard shows";
}

TEST(BatchShards, ShardOptionsAreReadOrRefused) {
    // The index counts from 0, so "3/8" is valid but "8/8" is one past the last shard. Text after
    // the count is refused too.
    const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
        {"0/1", std::pair{0, 1}}, {"3/8", std::pair{3, 8}}, {"8/8", std::nullopt},
        {"-1/4", std::nullopt},   {"1/0", std::nullopt},    {"a/b", std::nullopt},
        {"1/2x", std::nullopt},   {"12", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        if (expected) {
            const zsim::Shard s = zsim::Shard::parse(text);
            EXPECT_EQ(s.index, expected->first) << text;
            EXPECT_EQ(s.count, expected->second) << text;
        } else {
            EXPECT_THROW(zsim::Shard::parse(text), zsim::BatchError) << text;
        }
    }
}

TEST(BatchShards, TheShardsOfABatchTakeEachSeedOnce) {
    // The pairs cover uneven and even splits, one seed per shard, a single shard, and more shards
    // than seeds: 3 seeds in 5 shards leave two empty.
    for (const auto& [seeds, count] : {std::pair{10, 3}, {1000, 8}, {3, 5}, {7, 7}, {1, 1}}) {
        std::set<std::uint64_t> seen;
        // Starts at a huge value so that the first shard's size replaces it.
        std::size_t smallest = ~0u, largest = 0;
        for (int i = 0; i < count; ++i) {
            const auto part = zsim::Shard{i, count}.seedsOf(seeds);
            smallest = std::min(smallest, part.size());
            largest = std::max(largest, part.size());
            for (std::uint64_t s : part) {
                // insert() reports false when an earlier shard already took the seed.
                EXPECT_TRUE(seen.insert(s).second) << "seed " << s << " twice";
            }
        }
        // This many distinct whole numbers, with 1 the lowest and the seed count the highest, can
        // only be the full range.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(seeds)) << seeds << " in " << count;
        EXPECT_EQ(*seen.begin(), 1u);
        EXPECT_EQ(*seen.rbegin(), static_cast<std::uint64_t>(seeds));
        // Ten seeds in three shards must split as 4, 3 and 3.
        EXPECT_LE(largest - smallest, 1u) << "shards stay even";
    }
}

TEST(BatchShards, BadShardFilesAreRefusedSayingWhere) {
    test::TempDir dir;
    zsim::RunRecord run;
    run.seed = 4;
    run.run.deaths.push_back({"Level2", 1.5f, -2.0f});
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // they are read.
    std::ofstream(dir / "a.json") << run.jsonLine() << "\n";
    std::ofstream(dir / "b.json") << "\n" << run.jsonLine() << "\n";
    // The second line is well-formed JSON but lacks the rest of a record, unlike the cut file,
    // whose object never closes.
    std::ofstream(dir / "bad.json") << run.jsonLine() << "\n{\"seed\": 5}\n";
    std::ofstream(dir / "cut.json") << run.jsonLine().substr(0, 20) << "\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a.json", "b.json"}, "b.json:2: seed 4 is already in"},
        {{"bad.json"}, "bad.json:2: not a run's record"},
        {{"cut.json"}, "cut.json:1: not a JSON object"},
        {{"missing.json"}, "missing.json: cannot open"},
    };
    for (const auto& [names, message] : cases) {
        std::vector<std::filesystem::path> files;
        for (const auto& name : names) {
            files.push_back(dir / name);
        }
        try {
            zsim::readShardFiles(files);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << message;
        } catch (const zsim::BatchError& e) {
            // Looks for a part of the text, because the message may carry the directory before the
            // file name.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // A record reads back as written, deaths included.
    const auto back = zsim::readShardFiles({dir / "a.json"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].jsonLine(), run.jsonLine());
}

TEST(Skill, NovicesClearTheCampaignClearlyLessOftenThanExperts) {
    auto clears = [](zsim::Skill skill) {
        zsim::RunOptions options = campaign();
        options.skill = skill;
        // Each call has its own directory, so the two skills' records never mix.
        test::TempDir dir;
        std::ostringstream progress;
        zsim::runBatch(options, 40, 6, {}, dir / "runs.json", progress);
        int cleared = 0;
        for (const zsim::RunRecord& r : zsim::readShardFiles({dir / "runs.json"})) {
            cleared += r.run.cleared ? 1 : 0;
        }
        return cleared;
    };
    const int novice = clears(zsim::Skill::Novice);
    const int expert = clears(zsim::Skill::Expert);
    // 36 of 40 runs is nine in ten.
    EXPECT_GE(expert, 36) << "experts nearly always clear it";
    // The bound moves with the experts: 36 expert clears allow at most 28 novice ones.
    EXPECT_LE(novice, expert - 8) << novice << " novice clears, " << expert << " expert clears";
}

}  // namespace

namespace {

TEST(HumanTraits, ATargetIsFiredAtOnlyAfterTheReactionTime) {
    zsim::HumanTraits traits(zsim::Skill::Average, 11);
    const double r = traits.reactionSeconds();
    // With a reaction time of zero the checks before and after it would mean nothing.
    ASSERT_GT(r, 0.0);
    const engine::Vec3 zombie{5.0f, 0.0f, 5.0f};
    // The first sight starts the reaction clock at 10.0.
    EXPECT_FALSE(traits.reacted(zombie, 10.0));
    EXPECT_FALSE(traits.reacted(zombie + engine::Vec3{0.5f, 0, 0}, 10.0 + r * 0.9))
        << "the same zombie, a step on";
    // The tiny surplus keeps rounding at the exact limit from deciding the result.
    EXPECT_TRUE(traits.reacted(zombie + engine::Vec3{1.0f, 0, 0}, 10.0 + r + 1e-6));
    EXPECT_FALSE(traits.reacted(zombie + engine::Vec3{8.0f, 0, 0}, 10.0 + r + 0.01))
        << "another zombie is a fresh sight";
    traits.lostSight();
    EXPECT_FALSE(traits.reacted(zombie, 20.0)) << "out of sight and back is a fresh sight";
}

TEST(HumanTraits, TheSameSeedAndSkillMakeTheSamePerson) {
    // c differs from the other two only in its seed.
    zsim::HumanTraits a(zsim::Skill::Novice, 5), b(zsim::Skill::Novice, 5),
        c(zsim::Skill::Novice, 6);
    EXPECT_EQ(a.reactionSeconds(), b.reactionSeconds());
    EXPECT_EQ(a.aimErrorDegrees(), b.aimErrorDegrees());
    EXPECT_NE(a.reactionSeconds(), c.reactionSeconds()) << "another seed, another person";
    const engine::Vec3 ahead{0.0f, 0.0f, 1.0f};
    for (double t = 0.0; t < 5.0; t += 0.25) {
        // a and b get the same calls in the same order, so any state they keep advances alike.
        const engine::Vec3 aimA = a.aim(ahead, t), aimB = b.aim(ahead, t);
        EXPECT_EQ(aimA, aimB);
        EXPECT_NEAR(glm::length(aimA), 1.0f, 1e-5f);
        // ahead is the z axis, so the aim's z is the cosine of its error. The clamp keeps rounding
        // just above 1 from making acos return NaN.
        EXPECT_LE(glm::degrees(std::acos(std::clamp(aimA.z, -1.0f, 1.0f))),
                  a.aimErrorDegrees() + 1e-3f);
        EXPECT_EQ(a.hesitating(t), b.hesitating(t));
    }
}

}  // namespace
