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
