// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "wave/FormatTime.h"
#include "wave/RowTexts.h"

using namespace kadrune;

namespace {

TEST(FormatTime, SecondsMinutesAndHours)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"},          {59, "59"},         {60, "1:00"},       {61, "1:01"},
        {3599, "59:59"},   {3600, "1:00:00"},  {3661, "1:01:01"},  {36000, "10:00:00"},
        {-5, "-5"},        {-3600, "-3600"},   {INT32_MAX, "596523:14:07"},
    };
    for (const auto& [s, text] : cases)
        EXPECT_EQ(text, FormatTime(s)) << s;
}

TEST(RowTexts, FileNameIsTheLastComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c.wav", "c.wav"}, {"c.wav", "c.wav"}, {"a/c.wav", "c.wav"},
        {"C:\\a\\b.wav", "C:\\a\\b.wav"}, {"/a/", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(name, FileNameOf(path)) << path;
}

CWaveFile& Clip(CWaveFile& c, const char* path, uint16_t ch, uint32_t rate, uint32_t avg,
                uint16_t align, uint16_t bits, uint32_t size)
{
    c.Describe({1, ch, rate, avg, align, bits, 0}, size, path);
    return c;
}

TEST(RowTexts, NewRowsAndEditedRows)
{
    using Row = RowTextArray;
    struct Case {
        const char* name;
        std::function<void(CWaveFile&)> setup;
        Row row;
    } cases[] = {
        {"SixtySeconds22k",
         [](CWaveFile& c) { Clip(c, "/x/y.wav", 2, 22050, 88200, 4, 16, 22050 * 4 * 60); },
         {"y.wav", "2", "22KHz", "16", "5167KB", "1:00", "1000", "0", "0", "0", "0"}},
        {"SmallMono8",
         [](CWaveFile& c) { Clip(c, "m.wav", 1, 8000, 8000, 1, 8, 1000); },
         {"m.wav", "1", "8KHz", "8", "0KB", "0", "1000", "0", "0", "0", "0"}},
        {"ElevenKilo",
         [](CWaveFile& c) { Clip(c, "e.wav", 1, 11025, 22050, 2, 16, 22050 * 3661); },
         {"e.wav", "1", "11KHz", "16", "78833KB", "1:01:01", "1000", "0", "0", "0", "0"}},
        {"Edited",
         [](CWaveFile& c) {
             Clip(c, "/e.wav", 2, 44100, 176400, 4, 16, 176400 * 4000);
             c.SetLevel(2000);
             c.SetFeedIn(10);
             c.SetFeedOut(3);
             c.SetSkipIn(176400 * 61 + 8);
             c.SetSkipOutAt(176400 * (4000 - 3600));
         },
         {"e.wav", "2", "44KHz", "16", "689062KB", "1:06:40", "2000", "10", "3", "1:01", "1:00:00"}},
        {"DataAbove2GiB",
         [](CWaveFile& c) { Clip(c, "big.wav", 2, 44100, 176400, 4, 16, 3000000000u); },
         {"big.wav", "2", "44KHz", "16", "2929687KB", "4:43:26", "1000", "0", "0", "0", "0"}},
        {"ZeroDivisors",
         [](CWaveFile& c) {
             Clip(c, "z.wav", 0, 0, 0, 0, 4, 1000);
             c.SetSkipIn(500);
             c.SetSkipOut(100);
         },
         {"z.wav", "0", "0KHz", "4", "0KB", "0", "1000", "0", "0", "0", "0"}},
        // Time comes from channels, bits and rate, never from the byte rate
        // that the header states beside them.
        {"TimeIgnoresTheByteRate",
         [](CWaveFile& c) { Clip(c, "r.wav", 2, 8000, 1000, 4, 16, 8000 * 4 * 90); },
         {"r.wav", "2", "8KHz", "16", "2812KB", "1:30", "1000", "0", "0", "0", "0"}},
        // 16 valid bits in a 4-byte frame: the frame, not the bits, sets
        // the duration (320000 bytes / (4 × 8000) = 10 s).
        {"TimeCountsThePaddedFrame",
         [](CWaveFile& c) { Clip(c, "p.wav", 1, 8000, 32000, 4, 16, 8000 * 4 * 10); },
         {"p.wav", "1", "8KHz", "16", "312KB", "10", "1000", "0", "0", "0", "0"}},
        {"TimeBeyondInt32",
         [](CWaveFile& c) { Clip(c, "t.wav", 1, 1, 1, 1, 8, 4000000000u); },
         {"t.wav", "1", "0KHz", "8", "3906250KB", "596523:14:07", "1000", "0", "0", "0", "0"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile clip;
        c.setup(clip);
        Row row = RowTexts(clip);
        for (int col = 0; col < kColumnCount; ++col) {
            EXPECT_EQ(c.row[size_t(col)], row[size_t(col)]) << "column " << col;
            EXPECT_EQ(row[size_t(col)], ColumnText(clip, col));
        }
    }
}

} // namespace
