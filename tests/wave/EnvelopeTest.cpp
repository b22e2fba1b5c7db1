// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Reference.h"
#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

void Init(CWaveFile& c, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize)
{
    uint16_t align = uint16_t(channels * bits / 8);
    c.Describe(WaveFormat{1, channels, rate, rate * align, align, bits, 0}, dataSize);
}

int16_t Sample16(const Bytes& b, size_t i)
{
    return int16_t(uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
}

} // namespace

TEST(Envelope, SampleArithmeticTruncatesAndClips)
{
    struct Case {
        uint16_t bits;
        int32_t level;
        int in;
        int out;
    } cases[] = {
        {16, 500, 3, 1},         {16, 500, -3, -1},      {16, 500, -1, 0},
        {16, 2000, 20000, 32767}, {16, 2000, -20000, -32768},
        {16, 0, 12345, 0},       {8, 0, 17, 128},        {8, 2000, 200, 255},
        {8, 500, 0, 64},         {8, 1000, 77, 77},      {16, 1000, -32768, -32768},
        // Normalizing a peak of 1 gives a level of 32768000: no overflow.
        {16, 32768000, 1, 32767}, {16, 32768000, -1, -32768}, {16, 32768000, 32767, 32767},
        {8, 128000, 129, 255},   {8, 128000, 127, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit level " << c.level << " in " << c.in);
        CWaveFile clip;
        Init(clip, 1, 8000, c.bits, 100000);
        clip.SetLevel(c.level);
        Bytes block = c.bits == 16 ? Samples16({int16_t(c.in)}) : Bytes{uint8_t(c.in)};
        clip.ApplyEnvelope(0, int32_t(block.size()), block.data());
        EXPECT_EQ(c.out, c.bits == 16 ? Sample16(block, 0) : block[0]);
    }
}

TEST(Envelope, UnityAndOtherDepthsLeaveBytesAlone)
{
    Bytes original = Pattern(4099);
    // Other depths are processed like these now (see the format tests);
    // at unity every depth stays as it is.
    for (uint16_t bits : {8, 16, 24}) {
        for (int32_t level : {1000}) {
            CWaveFile clip;
        Init(clip, 2, 8000, bits, 100000);
            clip.SetLevel(level);
            Bytes block = original;
            clip.ApplyEnvelope(0, int32_t(block.size()), block.data());
            EXPECT_EQ(original, block) << bits << "-bit level " << level;
        }
    }
}

TEST(Envelope, TrailingPartialFrameKeepsItsBytes)
{
    CWaveFile clip;
        Init(clip, 2, 8000, 16, 100000);
    clip.SetLevel(0);
    Bytes block = Pattern(4 * 3 + 3);
    Bytes before = block;
    clip.ApplyEnvelope(0, int32_t(block.size()), block.data());
    EXPECT_EQ(Bytes(12, 0), Bytes(block.begin(), block.begin() + 12));
    EXPECT_EQ(Bytes(before.end() - 3, before.end()), Bytes(block.end() - 3, block.end()));
}

// The gain of a block is read back from a block of 8-bit samples of value +100.
int GainAt(CWaveFile& clip, uint32_t position)
{
    Bytes block(16, 228);
    clip.ApplyEnvelope(position, int32_t(block.size()), block.data());
    return (int(block[0]) - 128) * 10; // 100 * gain / 1000, so gain = 10 * v (to 10s)
}

TEST(Envelope, FadesAreStaircasesFromEachBlocksFirstFrame)
{
    struct Case {
        const char* name;
        int fadeIn, fadeOut;
        uint32_t region;
        uint32_t position;
        int gain;
    } cases[] = {
        {"FadeInStartSilent", 1, 0, 100000, 0, 0},
        {"FadeInHalf", 1, 0, 100000, 4000, 500},
        {"FadeInDone", 1, 0, 100000, 8000, 1000},
        {"FadeOutEdgeKeepsFull", 0, 1, 16000, 8000, 1000},
        {"FadeOutHalf", 0, 1, 16000, 12000, 500},
        {"BothMultiply", 1, 1, 12000, 6000, 560}, // 562, read back in steps of 10
        {"FadeOutLongerThanRegionCoversIt", 0, 10, 16000, 0, 200},
        {"FadeOutLongerThanRegionLater", 0, 10, 16000, 8000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile clip;
        Init(clip, 1, 8000, 8, c.region);
        clip.SetFeedIn(c.fadeIn);
        clip.SetFeedOut(c.fadeOut);
        EXPECT_EQ(c.gain, GainAt(clip, c.position));
    }
}

TEST(Envelope, OverlappingFadesUseTheFadeInGainExactly)
{
    CWaveFile clip;
        Init(clip, 1, 8000, 16, 24000); // 12000 frames
    clip.SetFeedIn(1);
    clip.SetFeedOut(1);
    Bytes block = Samples16({10000});
    clip.ApplyEnvelope(12000, 2, block.data()); // frame 6000
    EXPECT_EQ(10000 * 562 / 1000, Sample16(block, 0));
}

TEST(Envelope, TheRegionIsWhatTheTrimsLeave)
{
    CWaveFile clip;
        Init(clip, 1, 8000, 8, 20000);
    clip.SetSkipIn(2000);
    clip.SetSkipOut(2000); // region 16000
    clip.SetFeedOut(1);
    EXPECT_EQ(500, GainAt(clip, 12000));
}

TEST(Envelope, EverySampleValueIsScaledExactlyAtEveryKindOfGain)
{
    // Gains on both sides of the point where the products stop fitting in 32 bits.
    const int32_t gains[] = {0, 1, 999, 1001, 2000, 65535, 65536, 32768000};
    std::vector<int16_t> all;
    for (int v = -32768; v <= 32767; ++v)
        all.push_back(int16_t(v));
    for (int32_t gain : gains) {
        SCOPED_TRACE(gain);
        CWaveFile clip16;
        Init(clip16, 1, 8000, 16, 1000000);
        clip16.SetLevel(gain);
        Bytes block = Samples16(all);
        clip16.ApplyEnvelope(0, int32_t(block.size()), block.data());
        for (size_t i = 0; i < all.size(); ++i) {
            int64_t want = std::clamp<int64_t>(int64_t(all[i]) * gain / 1000, -32768, 32767);
            ASSERT_EQ(want, Sample16(block, i)) << "sample " << all[i];
        }
        CWaveFile clip8;
        Init(clip8, 1, 8000, 8, 1000000);
        clip8.SetLevel(gain);
        Bytes bytes(256);
        for (int b = 0; b < 256; ++b)
            bytes[size_t(b)] = uint8_t(b);
        clip8.ApplyEnvelope(0, 256, bytes.data());
        for (int b = 0; b < 256; ++b) {
            int64_t want = std::clamp<int64_t>(int64_t(b - 128) * gain / 1000, -128, 127) + 128;
            ASSERT_EQ(want, bytes[size_t(b)]) << "byte " << b;
        }
    }
}

// Whole regions, block by block as every caller passes them, against the
// reference rendering written from the rules in the tests.
TEST(Envelope, RegionsMatchTheReferenceOnEveryFormat)
{
    struct Format {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint16_t align;
    } formats[] = {
        {"Mono8", 1, 8000, 8, 1},          {"Stereo8", 2, 11025, 8, 2},
        {"Mono16", 1, 22050, 16, 2},       {"Stereo16", 2, 44100, 16, 4},
        {"Stereo16At8k", 2, 8000, 16, 4},
    };
    struct Edit {
        int32_t level, fadeIn, fadeOut;
        uint32_t skipIn, skipOut;
    } edits[] = {
        {1000, 1, 0, 0, 0},   {1000, 0, 1, 0, 0},   {700, 1, 1, 0, 0},
        {1300, 2, 1, 4, 12},  {1000, 0, 10, 0, 0},  {32768000, 1, 0, 0, 0},
        {999, 0, 0, 8, 0},
    };
    for (const Format& f : formats) {
        const uint32_t dataSize = 7 * kBlockSize + 3 * f.align + 1;
        const Bytes data = Pattern(dataSize, f.channels * 7 + f.bits);
        for (const Edit& e : edits) {
            SCOPED_TRACE(testing::Message() << f.name << " level " << e.level << " fades " << e.fadeIn
                                            << "/" << e.fadeOut << " trims " << e.skipIn << "/" << e.skipOut);
            CWaveFile clip;
            clip.Describe(WaveFormat{1, f.channels, f.rate, f.rate * f.align, f.align, f.bits, 0}, dataSize);
            clip.SetLevel(e.level);
            clip.SetFeedIn(e.fadeIn);
            clip.SetFeedOut(e.fadeOut);
            clip.SetSkipIn(e.skipIn * f.align);
            clip.SetSkipOut(e.skipOut * f.align);

            Bytes got(data.begin() + clip.SkipIn(), data.end() - clip.SkipOut());
            for (size_t pos = 0; pos < got.size(); pos += kBlockSize) {
                size_t n = std::min<size_t>(kBlockSize, got.size() - pos);
                clip.ApplyEnvelope(uint32_t(pos), int32_t(n), got.data() + pos);
            }
            const RefFormat rf{f.channels, f.rate, f.bits, f.align};
            const RefEdits re{e.level, e.fadeIn, e.fadeOut, clip.SkipIn(), clip.SkipOut()};
            const Bytes want = RefRender(data, rf, re);
            ASSERT_EQ(want.size(), got.size());
            size_t first = std::mismatch(want.begin(), want.end(), got.begin()).first - want.begin();
            EXPECT_EQ(want.size(), first) << "first difference at byte " << first << ", block "
                                          << first / kBlockSize;
        }
    }
}

TEST(Envelope, FadeGainsDropTheirFraction)
{
    // 16-bit stereo at 44100: a block is 4096 frames, and 1000 x 4096 / 44100
    // is 92.88; a sample of 10000 then becomes 920, not 930.
    CWaveFile clip;
    Init(clip, 2, 44100, 16, 100 * kBlockSize);
    clip.SetFeedIn(1);
    Bytes block = Samples16({10000, -10000});
    clip.ApplyEnvelope(kBlockSize, int32_t(block.size()), block.data());
    EXPECT_EQ(920, Sample16(block, 0));
    EXPECT_EQ(-920, Sample16(block, 1));

    // The fade-out's factor too: 8-bit mono at 11025, region of 20000 frames,
    // 1 s fade; the block at frame 16384 has 3616 frames left: 1000 x 3616 /
    // 11025 = 327.98, so +125 becomes 40 (40.875), not 41 (41.0).
    CWaveFile out;
    Init(out, 1, 11025, 8, 20000);
    out.SetFeedOut(1);
    Bytes bytes(4, 128 + 125);
    out.ApplyEnvelope(16384, 4, bytes.data());
    EXPECT_EQ(128 + 40, bytes[0]);
}
