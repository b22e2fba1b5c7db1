// SPDX-License-Identifier: MIT
// One progress window over a batch of files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Progress.h"

using namespace kadrune;

namespace {

// The window under the batch: what it was told, and a stop from a given step on.
struct Window : IProgress {
    std::vector<std::string> texts;
    int steps = 0;
    int stopAt = -1;
    int ends = 0;
    bool Begin(const std::string& text, uint64_t) override
    {
        texts.push_back(text);
        return true;
    }
    bool Step(uint64_t) override { return stopAt < 0 || ++steps < stopAt; }
    void End() override { ++ends; }
};

TEST(BatchProgress, NumbersEachFileByItsTurnAndEndsOnce)
{
    Window window;
    {
        CBatchProgress batch(window, 4);
        // File 1 has nothing to do and begins nothing; file 3's job begins twice.
        const std::pair<size_t, const char*> begins[] = {
            {0, "/a.wav"}, {2, "/c.wav"}, {3, "/d.wav"}, {3, "/d.wav"}};
        for (const auto& [file, path] : begins) {
            batch.BeginFile(file);
            EXPECT_TRUE(batch.Begin(path, 10));
            EXPECT_TRUE(batch.Step(5));
            batch.End();
        }
        EXPECT_EQ(0, window.ends);
        EXPECT_FALSE(batch.Stopped());
    }
    EXPECT_EQ(window.texts, (std::vector<std::string>{"1 / 4  /a.wav", "3 / 4  /c.wav",
                                                      "4 / 4  /d.wav", "4 / 4  /d.wav"}));
    EXPECT_EQ(1, window.ends);
}

// Two rows of one file: the turn, not the path text, gives the number,
// also when the first has nothing to do or its job begins twice.
TEST(BatchProgress, FilesOfTheSamePathTextKeepTheirOwnNumbers)
{
    struct Case {
        std::vector<size_t> turns; // BeginFile before each Begin
        std::vector<std::string> shown;
    } cases[] = {
        {{0, 1}, {"1 / 2  /same.wav", "2 / 2  /same.wav"}},
        {{1}, {"2 / 2  /same.wav"}},
        {{0, 0, 1}, {"1 / 2  /same.wav", "1 / 2  /same.wav", "2 / 2  /same.wav"}},
    };
    for (const Case& c : cases) {
        Window window;
        CBatchProgress batch(window, 2);
        for (size_t turn : c.turns) {
            batch.BeginFile(turn);
            batch.Begin("/same.wav", 1);
        }
        EXPECT_EQ(window.texts, c.shown);
    }
}

TEST(BatchProgress, AStopHoldsForTheRestOfTheBatch)
{
    Window window;
    window.stopAt = 2;
    CBatchProgress batch(window, 2);
    batch.BeginFile(0);
    batch.Begin("/a.wav", 10);
    EXPECT_TRUE(batch.Step(1));
    EXPECT_FALSE(batch.Step(2));
    EXPECT_TRUE(batch.Stopped());
    // The window would let the next file run; the batch does not.
    window.stopAt = -1;
    batch.BeginFile(1);
    EXPECT_FALSE(batch.Begin("/b.wav", 10));
    EXPECT_FALSE(batch.Step(1));
}

// Records the totals and positions the window was given.
struct Bar : IProgress {
    std::vector<uint64_t> totals;
    std::vector<uint64_t> steps;
    bool Begin(const std::string&, uint64_t total) override
    {
        totals.push_back(total);
        return true;
    }
    bool Step(uint64_t pos) override
    {
        steps.push_back(pos);
        return true;
    }
    void End() override {}
};

TEST(BatchProgress, TheBarCoversTheBatchWeightedByBytes)
{
    // Files of 100, 300 and 600 bytes: shares 0..100, 100..400, 400..1000 of
    // a bar of 1000, whatever units each job counts its own steps in.
    const struct {
        size_t file;
        uint64_t total;
        uint64_t pos;
        uint64_t expected;
    } cases[] = {
        {0, 10, 0, 0},     {0, 10, 5, 50},     {0, 10, 10, 100},
        {1, 3, 1, 200},    {1, 3, 3, 400},     {2, 4096, 1024, 550},
        {2, 4096, 4096, 1000}, {2, 4096, 9999, 1000},
    };
    Bar bar;
    CBatchProgress batch(bar, 3, {100, 300, 600});
    EXPECT_EQ(1000u, batch.Total());
    size_t begun = size_t(-1);
    for (const auto& c : cases) {
        if (begun != c.file) {
            batch.BeginFile(c.file);
            batch.Begin("/x.wav", c.total);
            begun = c.file;
        }
        batch.Step(c.pos);
        EXPECT_EQ(c.expected, bar.steps.back()) << "file " << c.file << " at " << c.pos;
    }
    // Every Begin gives the window the batch's total, so its bar goes on.
    EXPECT_EQ(bar.totals, (std::vector<uint64_t>{1000, 1000, 1000}));
}

TEST(BatchProgress, AFileWithoutWorkIsPassedOverOnTheBar)
{
    Bar bar;
    CBatchProgress batch(bar, 3, {10, 20, 30});
    // File 1 begins nothing; file 2's first step starts after 0's and 1's shares.
    batch.BeginFile(2);
    batch.Begin("/c.wav", 6);
    batch.Step(3);
    EXPECT_EQ(bar.steps, std::vector<uint64_t>{30 + 15});
}

// Two rows of one file, each with its own size: the turn picks the share.
TEST(BatchProgress, RowsOfOnePathFillTheirOwnShares)
{
    Bar bar;
    CBatchProgress batch(bar, 2, {40, 60});
    batch.BeginFile(0);
    batch.Begin("/same.wav", 2);
    batch.Step(1);
    batch.BeginFile(1);
    batch.Begin("/same.wav", 2);
    batch.Step(1);
    EXPECT_EQ(bar.steps, (std::vector<uint64_t>{20, 40 + 30}));
}

TEST(BatchProgress, WithoutSizesEachFileHasAnEqualShare)
{
    Bar bar;
    CBatchProgress batch(bar, 2);
    batch.BeginFile(1);
    batch.Begin("/b.wav", 8);
    batch.Step(8);
    EXPECT_EQ(bar.totals, std::vector<uint64_t>{2});
    EXPECT_EQ(bar.steps, std::vector<uint64_t>{2});
}

TEST(BatchProgress, ABatchOfOneShowsThePathAlone)
{
    Window window;
    {
        CBatchProgress batch(window, 1);
        batch.Begin("/a.wav", 1);
    }
    EXPECT_EQ(window.texts, std::vector<std::string>{"/a.wav"});
    EXPECT_EQ(1, window.ends);
}

TEST(BatchProgress, NoWindowEndWithoutABegin)
{
    Window window;
    {
        CBatchProgress batch(window, 2);
    }
    EXPECT_EQ(0, window.ends);
}

} // namespace
