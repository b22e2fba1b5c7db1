// SPDX-License-Identifier: MIT
// One progress window over a batch of files.
#include <gtest/gtest.h>

#include <string>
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

TEST(BatchProgress, NumbersEachFileFromItsPathAndEndsOnce)
{
    Window window;
    {
        CBatchProgress batch(window, {"/a.wav", "/b.wav", "/c.wav", "/d.wav"});
        // b has nothing to do and begins nothing; d's job begins twice.
        for (const char* path : {"/a.wav", "/c.wav", "/d.wav", "/d.wav"}) {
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

TEST(BatchProgress, AStopHoldsForTheRestOfTheBatch)
{
    Window window;
    window.stopAt = 2;
    CBatchProgress batch(window, {"/a.wav", "/b.wav"});
    batch.Begin("/a.wav", 10);
    EXPECT_TRUE(batch.Step(1));
    EXPECT_FALSE(batch.Step(2));
    EXPECT_TRUE(batch.Stopped());
    // The window would let the next file run; the batch does not.
    window.stopAt = -1;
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
        const char* path;
        uint64_t total;
        uint64_t pos;
        uint64_t expected;
    } cases[] = {
        {"/a.wav", 10, 0, 0},     {"/a.wav", 10, 5, 50},   {"/a.wav", 10, 10, 100},
        {"/b.wav", 3, 1, 200},    {"/b.wav", 3, 3, 400},   {"/c.wav", 4096, 1024, 550},
        {"/c.wav", 4096, 4096, 1000}, {"/c.wav", 4096, 9999, 1000},
    };
    Bar bar;
    CBatchProgress batch(bar, {"/a.wav", "/b.wav", "/c.wav"}, {100, 300, 600});
    EXPECT_EQ(1000u, batch.Total());
    std::string begun;
    for (const auto& c : cases) {
        if (begun != c.path) {
            batch.Begin(c.path, c.total);
            begun = c.path;
        }
        batch.Step(c.pos);
        EXPECT_EQ(c.expected, bar.steps.back()) << c.path << " at " << c.pos;
    }
    // Every Begin gives the window the batch's total, so its bar goes on.
    EXPECT_EQ(bar.totals, (std::vector<uint64_t>{1000, 1000, 1000}));
}

TEST(BatchProgress, AFileWithoutWorkIsPassedOverOnTheBar)
{
    Bar bar;
    CBatchProgress batch(bar, {"/a.wav", "/b.wav", "/c.wav"}, {10, 20, 30});
    // b begins nothing; c's first step starts after a's and b's shares.
    batch.Begin("/c.wav", 6);
    batch.Step(3);
    EXPECT_EQ(bar.steps, std::vector<uint64_t>{30 + 15});
}

TEST(BatchProgress, WithoutSizesEachFileHasAnEqualShare)
{
    Bar bar;
    CBatchProgress batch(bar, {"/a.wav", "/b.wav"});
    batch.Begin("/b.wav", 8);
    batch.Step(8);
    EXPECT_EQ(bar.totals, std::vector<uint64_t>{2});
    EXPECT_EQ(bar.steps, std::vector<uint64_t>{2});
}

TEST(BatchProgress, ABatchOfOneShowsThePathAlone)
{
    Window window;
    {
        CBatchProgress batch(window, {"/a.wav"});
        batch.Begin("/a.wav", 1);
    }
    EXPECT_EQ(window.texts, std::vector<std::string>{"/a.wav"});
    EXPECT_EQ(1, window.ends);
}

TEST(BatchProgress, NoWindowEndWithoutABegin)
{
    Window window;
    {
        CBatchProgress batch(window, {"/a.wav", "/b.wav"});
    }
    EXPECT_EQ(0, window.ends);
}

} // namespace
