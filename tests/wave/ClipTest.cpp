// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

using namespace kadrune;

TEST(Clip, NewClipHasTheDefaults)
{
    CWaveFile c;
    EXPECT_EQ(1000, c.Level());
    EXPECT_EQ(0, c.FeedIn());
    EXPECT_EQ(0, c.FeedOut());
    EXPECT_EQ(0u, c.SkipIn());
    EXPECT_EQ(0u, c.SkipOut());
    EXPECT_EQ(-1, c.Peak());
    EXPECT_EQ(0u, c.DataSize());
    EXPECT_EQ(0, test::OpenHandles(c.Path()));
    EXPECT_EQ(nullptr, c.Player()) << "an idle clip holds no player and no playback buffers";
}

struct TrimCase {
    const char* name;
    uint32_t dataSize, skipIn, skipOut;
    enum { In, OutAt } op;
    uint32_t pos;
    uint32_t wantIn, wantOut;
};

class Trims : public testing::TestWithParam<TrimCase> {};

TEST_P(Trims, SettersRoundToFramesAndNeverCross)
{
    const TrimCase& t = GetParam();
    CWaveFile c;
    WaveFormat wfx;
    wfx.nBlockAlign = 4;
    c.Describe(wfx, t.dataSize);
    c.SetSkipIn(t.skipIn);
    c.SetSkipOut(t.skipOut);
    if (t.op == TrimCase::In)
        c.SetSkipIn(t.pos);
    else
        c.SetSkipOutAt(t.pos);
    EXPECT_EQ(t.wantIn, c.SkipIn());
    EXPECT_EQ(t.wantOut, c.SkipOut());
    EXPECT_LE(c.SkipIn() + c.SkipOut(), c.DataSize());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trims,
    testing::Values(TrimCase{"InRoundsDown", 400, 0, 0, TrimCase::In, 103, 100, 0},
                    TrimCase{"OutAtRoundsRegionEndUp", 400, 0, 0, TrimCase::OutAt, 201, 0, 196},
                    TrimCase{"InPullsOut", 400, 0, 240, TrimCase::In, 200, 200, 200},
                    TrimCase{"OutAtPullsIn", 400, 160, 0, TrimCase::OutAt, 80, 80, 320},
                    TrimCase{"OutAtWholeRestores", 400, 0, 100, TrimCase::OutAt, 400, 0, 0},
                    TrimCase{"InBeyondDataClamps", 400, 0, 0, TrimCase::In, 999, 400, 0},
                    TrimCase{"OutAtZeroEmptiesAll", 400, 8, 0, TrimCase::OutAt, 0, 0, 400}),
    [](const auto& info) { return std::string(info.param.name); });
