// SPDX-License-Identifier: MIT
// The readers behind `apply` and the batch options: the CSV of edits, name
// lists, the journal's lines, shards, and the CPU quota behind the default -j.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/Apply.h"
#include "cli/CpuQuota.h"
#include "cli/EditsCsv.h"
#include "cli/FilesFrom.h"
#include "cli/Options.h"
#include "support/WavBuilder.h"

namespace kadrune::cli {
namespace {

TEST(EditsCsv, ReadsCellsInTheOptionsUnits)
{
    const std::string text = "\xEF\xBB\xBF" "file,level,fade_in,fade_out,skip_in,skip_out\r\n"
                             "take1.wav,1200,1,2,0.5s,1000\r\n"
                             "\r\n"
                             "\"odd, \"\"name\"\"\nwith a line.wav\",,,,,\r\n"
                             "/abs/x.wav, 800 ,10,0,3s,\n";
    std::vector<CsvEntry> rows;
    std::string error;
    ASSERT_TRUE(ParseEditsCsv(text, "/base/dir", rows, &error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, "/base/dir/take1.wav");
    EXPECT_EQ(rows[0].edits.level, 1200);
    EXPECT_EQ(rows[0].edits.fadeIn, 1);
    EXPECT_EQ(rows[0].edits.fadeOut, 2);
    ASSERT_TRUE(rows[0].edits.skipIn && rows[0].edits.skipOut);
    // 0.5 s of a 4-byte, 1000 Hz format is 2000 bytes.
    EXPECT_EQ(rows[0].edits.skipIn->ToBytes(4000, 1u << 30), 2000u);
    EXPECT_EQ(rows[0].edits.skipOut->ToBytes(4000, 1u << 30), 1000u);
    EXPECT_EQ(rows[1].file, "odd, \"name\"\nwith a line.wav");
    EXPECT_EQ(rows[1].line, 4u);
    EXPECT_FALSE(rows[1].edits.Any());
    EXPECT_EQ(rows[2].path, "/abs/x.wav");
    EXPECT_EQ(rows[2].edits.level, 800);
    EXPECT_EQ(rows[2].line, 6u);

    // Columns in another order are found by name.
    ASSERT_TRUE(ParseEditsCsv("skip_out,file,level,fade_in,fade_out,skip_in\n5,a.wav,7,,,\n", "", rows, &error));
    EXPECT_EQ(rows[0].path, "a.wav");
    EXPECT_EQ(rows[0].edits.level, 7);

    // A level cell in decibels, as --level takes it: 1000 * 10^(dB/20), rounded.
    ASSERT_TRUE(ParseEditsCsv("file,level,fade_in,fade_out,skip_in,skip_out\n"
                              "a.wav,-6dB,,,,\nb.wav,+2.5dB,,,,\nc.wav,0dB,,,,\nd.wav,-3db,,,,\n",
                              "", rows, &error)) << error;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].edits.level, 501);  // 1000 * 0.501187
    EXPECT_EQ(rows[1].edits.level, 1334); // 1000 * 1.333521
    EXPECT_EQ(rows[2].edits.level, 1000);
    EXPECT_EQ(rows[3].edits.level, 708);  // 1000 * 0.707946
}

// The level cell takes what --level takes: thousandths, 0 included, or a
// gain in dB, which is 1000 * 10^(dB/20) to the nearest thousandth.
TEST(EditsCsv, LevelCellsAsTheOptionTakesThem)
{
    const struct {
        const char* cell;
        int32_t level;
    } cases[] = {{"0", 0}, {"1000", 1000}, {"-3dB", 708}, {"+6dB", 1995}, {"0dB", 1000}, {"-20dB", 100}};
    for (const auto& c : cases) {
        std::vector<CsvEntry> rows;
        std::string error;
        const std::string text = std::string("file,level,fade_in,fade_out,skip_in,skip_out\na.wav,") + c.cell + ",,,,\n";
        ASSERT_TRUE(ParseEditsCsv(text, "", rows, &error)) << c.cell << ": " << error;
        ASSERT_TRUE(rows[0].edits.level.has_value()) << c.cell;
        EXPECT_EQ(*rows[0].edits.level, c.level) << c.cell;
    }
    std::vector<CsvEntry> rows;
    std::string error;
    for (const char* bad : {"a.wav,1000,,,,,\n", "a.wav,1000,,,\n", "a.wav,-1,,,,\n", "a.wav,3dBx,,,,\n"}) {
        EXPECT_FALSE(ParseEditsCsv(std::string("file,level,fade_in,fade_out,skip_in,skip_out\n") + bad, "", rows, &error))
            << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(EditsCsv, RefusalsNameTheLine)
{
    const std::string header = "file,level,fade_in,fade_out,skip_in,skip_out\n";
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "line 1: no header"},
        {"file,level,fade_in\n", "line 1: no column fade_out"},
        {"file,level,fade_in,fade_out,skip_in,skip_out,color\n", "not: color"},
        {"file,file,fade_in,fade_out,skip_in,skip_out\n", "not: file"},
        {header + "a.wav,1,2\n", "line 2: 3 cells, not 6"},
        {header + "a.wav,32768001,,,,\n", "line 2: level"},
        {header + "a.wav,-1,,,,\n", "line 2: level"},
        {header + "a.wav,91dB,,,,\n", "line 2: level"},
        {header + "a.wav,dB,,,,\n", "line 2: level"},
        {header + "\n\na.wav,,11,,,\n", "line 4: fade_in"},
        {header + "a.wav,,,1.5,,\n", "line 2: fade_out"},
        {header + "a.wav,,,,1.5,\n", "line 2: skip_in"},
        {header + "a.wav,,,,,x\n", "line 2: skip_out"},
        {header + ",1000,,,,\n", "line 2: no file"},
        {header + "\"a.wav,1000,,,,\n", "line 2: unbalanced quotes"},
        {header + "\"a\"b.wav,1000,,,,\n", "line 2: unbalanced quotes"},
    };
    for (const Case& c : cases) {
        std::vector<CsvEntry> rows;
        std::string error;
        EXPECT_FALSE(ParseEditsCsv(c.text, "/b", rows, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
}

TEST(FilesFrom, NamesAreTakenAsTheyAre)
{
    EXPECT_EQ(SplitNames("a.wav\n-b.wav\n\nwith space.wav\r\nlast", false),
              (std::vector<std::string>{"a.wav", "-b.wav", "with space.wav\r", "last"}));
    EXPECT_EQ(SplitNames(std::string("new\nline.wav\0--json\0\0", 20), true),
              (std::vector<std::string>{"new\nline.wav", "--json"}));
    EXPECT_TRUE(SplitNames("", true).empty());

    test::TempDir dir;
    const auto list = dir / "list";
    std::ofstream(list) << "x.wav\ny.wav\n";
    std::vector<std::string> files{"first.wav"};
    std::string error;
    ASSERT_TRUE(ReadFilesFrom(list.string(), false, files, &error)) << error;
    EXPECT_EQ(files, (std::vector<std::string>{"first.wav", "x.wav", "y.wav"}));
    EXPECT_FALSE(ReadFilesFrom((dir / "none").string(), false, files, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(BatchOptions, ShardAndFilesFrom)
{
    struct Case {
        std::vector<std::string> args;
        unsigned allowed;
        bool taken;
        unsigned k, n;
    } cases[] = {
        {{"--shard", "0/4"}, kOptShard, true, 0, 4},
        {{"--shard=3/4"}, kOptShard, true, 3, 4},
        {{"--shard", "4/4"}, kOptShard, false, 0, 0},
        {{"--shard", "1/0"}, kOptShard, false, 0, 0},
        {{"--shard", "-1/2"}, kOptShard, false, 0, 0},
        {{"--shard", "1"}, kOptShard, false, 0, 0},
        {{"--shard"}, kOptShard, false, 0, 0},
        {{"--shard", "0/2"}, kOptJobs, false, 0, 0}, // a command without shards
    };
    for (const Case& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_EQ(ParseCommandLine(c.args, c.allowed, false, line, &error), c.taken)
            << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(line.opts.shardIndex, c.k);
        EXPECT_EQ(line.opts.shardCount, c.n);
    }
    // Every command takes --files-from and -0.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--files-from", "-", "-0"}, 0, false, line, &error)) << error;
    EXPECT_EQ(line.opts.filesFrom, "-");
    EXPECT_TRUE(line.opts.filesFromNul);
    EXPECT_TRUE(line.files.empty());
}

TEST(Journal, LinesRoundTripAndTornLinesAreSkipped)
{
    JournalRecord r;
    r.file = "takes/a \"b\".wav";
    r.target = "takes/a \"b\".wav";
    r.identity = {123, 1700000000123456789, std::string(64, 'f')};
    r.dataBytes = 4410;
    const std::string begin = JournalLine(r);
    EXPECT_EQ(begin.back(), '\n');
    JournalRecord back;
    ASSERT_TRUE(ParseJournalLine(begin, back));
    EXPECT_FALSE(back.done);
    EXPECT_EQ(back.file, r.file);
    EXPECT_EQ(back.identity, r.identity);
    EXPECT_EQ(back.dataBytes, 4410u);
    r.done = true;
    ASSERT_TRUE(ParseJournalLine(JournalLine(r), back));
    EXPECT_TRUE(back.done);
    for (size_t cut : {size_t(1), begin.size() / 2, begin.size() - 3})
        EXPECT_FALSE(ParseJournalLine(begin.substr(0, cut), back)) << cut;

    EXPECT_EQ(JournalPath("/d/s.kadrune", 0, 0), "/d/s.kadrune.applied.jsonl");
    EXPECT_EQ(JournalPath("/d/s.kadrune", 2, 4), "/d/s.kadrune.applied.2-of-4.jsonl");
}

TEST(CpuQuota, ParsesLimits)
{
    EXPECT_FALSE(ParseCpuMax("max 100000\n"));
    EXPECT_DOUBLE_EQ(*ParseCpuMax("150000 100000\n"), 1.5);
    EXPECT_DOUBLE_EQ(*ParseCpuMax("400000 100000"), 4.0);
    EXPECT_FALSE(ParseCpuMax(""));
    EXPECT_FALSE(ParseCpuMax("0 100000"));
    EXPECT_FALSE(ParseCpuMax("100 100 100"));
    EXPECT_FALSE(ParseCfsQuota("-1", "100000"));
    EXPECT_DOUBLE_EQ(*ParseCfsQuota("50000\n", "100000\n"), 0.5);

    struct Case {
        unsigned cores;
        std::optional<double> limit;
        unsigned jobs;
    } cases[] = {{8, std::nullopt, 8}, {8, 1.5, 2}, {8, 2.0, 2}, {2, 4.0, 2}, {8, 0.25, 1}, {0, std::nullopt, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(DefaultJobs(c.cores, c.limit), c.jobs) << c.cores;
}

TEST(CpuQuota, TightestLimitOfTheGroupAndItsAncestors)
{
    test::TempDir root;
    namespace fs = std::filesystem;
    auto put = [&](const fs::path& rel, const std::string& name, const std::string& text) {
        fs::create_directories(root.path() / rel);
        std::ofstream(root.path() / rel / name) << text;
    };
    // cgroup v2: the parent allows 3 CPUs, the group 1.5; a sibling's limit does not count.
    put("jobs", "cpu.max", "300000 100000\n");
    put("jobs/task7", "cpu.max", "max 100000\n");
    put("jobs/task7/inner", "cpu.max", "150000 100000\n");
    put("other", "cpu.max", "10000 100000\n");
    auto v2 = CgroupCpuLimit("0::/jobs/task7/inner\n", root.path().string());
    ASSERT_TRUE(v2);
    EXPECT_DOUBLE_EQ(*v2, 1.5);
    auto parent = CgroupCpuLimit("0::/jobs/task7\n", root.path().string());
    ASSERT_TRUE(parent);
    EXPECT_DOUBLE_EQ(*parent, 3.0);
    EXPECT_FALSE(CgroupCpuLimit("0::/\n", root.path().string()));

    // cgroup v1, the cpu controller mounted with cpuacct.
    put("cpu,cpuacct/slurm/job1", "cpu.cfs_quota_us", "200000\n");
    put("cpu,cpuacct/slurm/job1", "cpu.cfs_period_us", "100000\n");
    auto v1 = CgroupCpuLimit("4:memory:/slurm/job1\n3:cpu,cpuacct:/slurm/job1\n", root.path().string());
    ASSERT_TRUE(v1);
    EXPECT_DOUBLE_EQ(*v1, 2.0);
}

} // namespace
} // namespace kadrune::cli
