// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli/Options.h"
#include "cli/Shards.h"

using namespace kadrune::cli;

namespace {

// Checks how a batch run is split over a scheduler's tasks and where its journal goes.
// SetShardOption takes the shard count from the option's text and the index from the environment,
// and SchedulerCpus reads a CPU count there too. Both get FakeEnv in place of the real lookup, so
// a test fills this map first and the process environment plays no part.
std::map<std::string, std::string> g_env;

// Returns null for an absent name, as getenv does. The pointer leads into g_env and is good only
// until the map changes.
const char* FakeEnv(const char* name)
{
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second.c_str();
}

struct ShardCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::map<std::string, std::string> env;
    const char* count;
    bool ok;
    unsigned index;
    const char* error; // a part of it
};

// SLURM_ARRAY_TASK_ID goes before JOB_COMPLETION_INDEX unless it is empty. The index counts from
// 0, so with 16 shards 15 is the last one accepted.
const ShardCase kShardCases[] = {
    // A resubmitted task: the scheduler's count is 1, the shard stays 7 of 16.
    {"slurm_resubmitted", {{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_COUNT", "1"}}, "16", true, 7, ""},
    {"slurm_first", {{"SLURM_ARRAY_TASK_ID", "0"}}, "16", true, 0, ""},
    {"kubernetes", {{"JOB_COMPLETION_INDEX", "3"}}, "8", true, 3, ""},
    {"slurm_before_kubernetes", {{"SLURM_ARRAY_TASK_ID", "2"}, {"JOB_COMPLETION_INDEX", "5"}}, "8", true, 2, ""},
    {"empty_slurm_falls_back", {{"SLURM_ARRAY_TASK_ID", ""}, {"JOB_COMPLETION_INDEX", "1"}}, "2", true, 1, ""},
    {"no_index", {}, "4", false, 0, "neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX"},
    {"index_past_count", {{"SLURM_ARRAY_TASK_ID", "16"}}, "16", false, 0, "SLURM_ARRAY_TASK_ID is 16, not 0 to 15"},
    {"index_not_a_number", {{"JOB_COMPLETION_INDEX", "x"}}, "4", false, 0, "JOB_COMPLETION_INDEX is x"},
    {"negative_index", {{"SLURM_ARRAY_TASK_ID", "-1"}}, "4", false, 0, "is -1"},
    {"zero_count", {{"SLURM_ARRAY_TASK_ID", "0"}}, "0", false, 0, "a count of 1 or more"},
    {"count_not_a_number", {{"SLURM_ARRAY_TASK_ID", "0"}}, "4/4", false, 0, "a count of 1 or more"},
};

class ShardsFromEnv : public ::testing::TestWithParam<ShardCase> {};

TEST_P(ShardsFromEnv, IndexFromTheTaskCountFromTheScript)
{
    const ShardCase& c = GetParam();
    g_env = c.env;
    BatchOptions opts;
    std::string error;
    EXPECT_EQ(SetShardOption("shards", c.count, opts, &error, FakeEnv), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(opts.shardIndex, c.index);
        EXPECT_EQ(std::to_string(opts.shardCount), c.count);
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A refused option leaves the count at 0, even when the count itself was fine and only the
        // index was wrong.
        EXPECT_EQ(opts.shardCount, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShardsFromEnv, ::testing::ValuesIn(kShardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole value must be a number of at least 1. Anything else gives 0, the same as an unset
// variable, so "2(x3)" is not read as 2.
TEST(Shards, CpusPerTaskOnlyWhenACount)
{
    const std::pair<const char*, unsigned> cases[] = {{"2", 2}, {"1", 1}, {"", 0}, {"0", 0},
                                                       {"two", 0}, {"2(x3)", 0}};
    for (const auto& [value, want] : cases) {
        g_env = {{"SLURM_CPUS_PER_TASK", value}};
        EXPECT_EQ(SchedulerCpus(FakeEnv), want) << value;
    }
    g_env = {};
    EXPECT_EQ(SchedulerCpus(FakeEnv), 0u);
}

// Without a journal folder the base is the session's path itself. With one, only the last part of
// that path is kept and joined with a single slash.
TEST(Shards, JournalBaseIsTheSessionsNameInTheFolder)
{
    BatchOptions opts;
    EXPECT_EQ(JournalBase("/ro/podcast.kadrune", opts), "/ro/podcast.kadrune");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/ro/podcast.kadrune", "/var/journal", "/var/journal/podcast.kadrune"},
        {"podcast.kadrune", "/var/journal/", "/var/journal/podcast.kadrune"},
        {"a/b/s.csv", "j", "j/s.csv"},
        {"/ro/s.kadrune", "/", "/s.kadrune"},
    };
    for (const auto& [session, dir, want] : cases) {
        opts.journalDir = dir;
        EXPECT_EQ(JournalBase(session, opts), want) << session << " " << dir;
    }
}

TEST(Shards, OptionsOnlyForApplyAndTheirErrors)
{
    CommandLine apply;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"s.kadrune", "--journal-dir", "/j"}, kOptShard, false, apply, &error))
        << error;
    EXPECT_EQ(apply.opts.journalDir, "/j");
    CommandLine save;
    // The same option is refused here because the mask lacks kOptShard.
    EXPECT_FALSE(ParseCommandLine({"a.wav", "--journal-dir", "/j"}, kOptJobs, false, save, &error));
    CommandLine empty;
    EXPECT_FALSE(ParseCommandLine({"s.kadrune", "--journal-dir="}, kOptShard, false, empty, &error));
    EXPECT_NE(error.find("--journal-dir"), std::string::npos) << error;
}

} // namespace
