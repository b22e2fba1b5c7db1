// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "cli/Options.h"
#include "platform/Language.h"

namespace {

using namespace kadrune::cli;

constexpr unsigned kAll = kOptQuiet | kOptJson | kOptDryRun | kOptJobs | kOptOutputDir | kOptForce |
                          kOptOutput | kOptNull;

TEST(CliOptions, BundlesOrdersAndEndsOptionsAsGetoptDoes)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        bool quiet, dryRun, nulls, force;
        unsigned jobs;
        std::string output;
    } cases[] = {
        {{"-qn", "a.wav"}, {"a.wav"}, true, true, false, false, 0, ""},
        {{"-nq0", "a.wav", "b.wav"}, {"a.wav", "b.wav"}, true, true, true, false, 0, ""},
        {{"-j4", "a.wav"}, {"a.wav"}, false, false, false, false, 4, ""},
        {{"a.wav", "-qj", "3", "b.wav"}, {"a.wav", "b.wav"}, true, false, false, false, 3, ""},
        {{"--jobs=2", "--", "-q", "--json"}, {"-q", "--json"}, false, false, false, false, 2, ""},
        {{"-fo", "out.wav", "a.wav", "-"}, {"a.wav", "-"}, false, false, false, true, 0, "out.wav"},
        {{"--output=o.wav", "--force", "x"}, {"x"}, false, false, false, true, 0, "o.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CommandLine line;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(c.args, kAll, true, line, &error)) << error;
        EXPECT_EQ(c.files, line.files);
        EXPECT_EQ(c.quiet, line.opts.quiet);
        EXPECT_EQ(c.dryRun, line.opts.dryRun);
        EXPECT_EQ(c.nulls, line.opts.nulls);
        EXPECT_EQ(c.force, line.opts.force);
        EXPECT_EQ(c.jobs, line.opts.jobs);
        EXPECT_EQ(c.output, line.opts.output);
    }
}

TEST(CliOptions, RefusesWithOneLineNamingTheOption)
{
    kadrune::SetLanguage(kadrune::Language::English);
    struct Case {
        std::vector<std::string> args;
        unsigned allowed;
        bool edits;
        std::string error;
    } cases[] = {
        {{"-x", "a"}, kAll, true, "-x: unknown option"},
        {{"-qx"}, kAll, true, "-x: unknown option"},
        {{"--bogus=1"}, kAll, true, "--bogus: unknown option"},
        {{"-n", "a"}, kOptQuiet, true, "-n: unknown option"},
        {{"--level", "5"}, kAll, false, "--level: unknown option"},
        {{"a", "-j"}, kAll, true, "-j: needs a value"},
        {{"a", "--jobs"}, kAll, true, "--jobs: needs a value"},
        {{"-j", "0"}, kAll, true, "--jobs: a number of files from 1 to 1024 is expected: 0"},
        {{"--fade-in", "11"}, kAll, true, "--fade-in: whole seconds from 0 to 10 are expected: 11"},
        {{"--normalize=1"}, kAll, true, "--normalize: unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CommandLine line;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, c.allowed, c.edits, line, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(std::string::npos, error.find('\n'));
    }
}

TEST(CliOptions, EditsTakeValuesThatLookLikeOptions)
{
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--level", "-3dB", "--normalize-lufs=-23", "a.wav", "--album"}, kAll,
                                 true, line, &error))
        << error;
    EXPECT_EQ(std::vector<std::string>{"a.wav"}, line.files);
    ASSERT_TRUE(line.edits.level);
    EXPECT_EQ(708, *line.edits.level); // 1000 * 10^(-3/20) = 707.9
    ASSERT_TRUE(line.edits.normalizeLufs);
    EXPECT_EQ(-23.0, *line.edits.normalizeLufs);
    EXPECT_TRUE(line.edits.album);
}

TEST(CliLevel, ThousandthsOrDecibels)
{
    // The decibel rows from the rule: round(1000 * 10^(dB / 20)).
    auto fromDb = [](double db) { return int32_t(std::lround(1000.0 * std::pow(10.0, db / 20.0))); };
    struct Case {
        const char* text;
        bool ok;
        int32_t level;
    } cases[] = {
        {"0", true, 0},           {"1000", true, 1000},        {"32768000", true, 32768000},
        {"32768001", false, 0},   {"-1", false, 0},            {"0dB", true, 1000},
        {"-3dB", true, fromDb(-3)}, {"+2.5dB", true, fromDb(2.5)}, {"6db", true, fromDb(6)},
        {"-60dB", true, 1},       {"-100dB", true, 0},         {"90.3dB", true, fromDb(90.3)},
        {"90.4dB", false, 0},     {"dB", false, 0},            {"3 dB", false, 0},
        {"3dBx", false, 0},       {"1e3dB", false, 0},         {"3DB", false, 0},
    };
    for (const Case& c : cases) {
        int32_t level = -7;
        EXPECT_EQ(c.ok, ParseLevel(c.text, level)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.level, level) << c.text;
        }
    }
    EXPECT_EQ(1334, fromDb(2.5)); // 1333.52, by hand
}

} // namespace

namespace {

// --trim-silence's level is optional, so only "=DB" gives one: a word after
// it is a file name. The other two always take theirs.
TEST(CliOptions, TrimSilenceTakesItsLevelOnlyAfterAnEqualsSign)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        double db, margin;
        kadrune::TrimEnds ends;
    } cases[] = {
        {{"--trim-silence", "30", "a.wav"}, {"30", "a.wav"}, -50, 0.1, kadrune::TrimEnds::Both},
        {{"--trim-silence=-30", "a.wav"}, {"a.wav"}, -30, 0.1, kadrune::TrimEnds::Both},
        {{"a.wav", "--trim-margin", "0.5", "--trim-ends=start"}, {"a.wav"}, -50, 0.5,
         kadrune::TrimEnds::Start},
        {{"--trim-ends", "end", "--trim-margin=0", "b.wav"}, {"b.wav"}, -50, 0, kadrune::TrimEnds::End},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        CommandLine line;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(c.args, kAll, true, line, &error)) << error;
        EXPECT_EQ(c.files, line.files);
        EXPECT_TRUE(line.edits.trim.on);
        EXPECT_EQ(c.db, line.edits.trim.options.thresholdDb);
        EXPECT_EQ(c.margin, line.edits.trim.options.marginSeconds);
        EXPECT_EQ(c.ends, line.edits.trim.options.ends);
    }
    CommandLine none;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"a.wav"}, kAll, true, none, &error));
    EXPECT_FALSE(none.edits.trim.on);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--trim-margin"}, {"--trim-silence=1", "a"}, {"--trim-ends=mid", "a"}}) {
        CommandLine line;
        EXPECT_FALSE(ParseCommandLine(bad, kAll, true, line, &error)) << bad[0];
        EXPECT_EQ(error.rfind("--trim-", 0), 0u) << error;
    }
}

} // namespace
