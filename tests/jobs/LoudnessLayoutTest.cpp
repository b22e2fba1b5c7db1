// SPDX-License-Identifier: MIT
// Loudness of multichannel layouts against ffmpeg's ebur128 filter: each
// channel counts by the speaker its header names (LFE not at all, side and
// back channels 1.41), and a plain header with more than two channels takes
// the usual layout of its count.
#include <gtest/gtest.h>

#include <cmath>
#include <ebur128.h>

#include "jobs/ChannelWeights.h"
#include "jobs/JobTestSupport.h"
#include "jobs/Loudness.h"

namespace kadrune::test {
namespace {

struct LayoutCase {
    const char* name;
    uint16_t channels;
    uint32_t mask; // 0: a plain 16-byte header
    std::vector<double> amplitudes;
    double ffmpeg; // LUFS
};

// 3 s at 48 kHz, 24-bit: channel c is a sine of 500 + 250c Hz at its amplitude.
Bytes Signal(const LayoutCase& c)
{
    const size_t frames = 48000 * 3;
    Bytes out(frames * c.channels * 3);
    uint8_t* p = out.data();
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t ch = 0; ch < c.channels; ++ch, p += 3) {
            const double v = c.amplitudes[ch] * std::sin(2 * M_PI * (500.0 + 250.0 * ch) * double(i) / 48000.0);
            const int32_t s = int32_t(std::lround(v * 8388607.0));
            p[0] = uint8_t(s);
            p[1] = uint8_t(s >> 8);
            p[2] = uint8_t(s >> 16);
        }
    return out;
}

void WriteLayout(const std::filesystem::path& path, const LayoutCase& c)
{
    const uint16_t align = uint16_t(3 * c.channels);
    Bytes fmt(c.mask ? 40 : 16, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            fmt[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0, c.mask ? 0xFFFE : 1, 2);
    put(2, c.channels, 2);
    put(4, 48000, 4);
    put(8, 48000u * align, 4);
    put(12, align, 2);
    put(14, 24, 2);
    if (c.mask) {
        static const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        put(16, 22, 2);
        put(18, 24, 2);
        put(20, c.mask, 4);
        std::copy(pcm, pcm + 16, fmt.begin() + 24);
    }
    WavBuilder w;
    w.Chunk("fmt ", fmt);
    w.Data(Signal(c)).Write(path);
}

// The ffmpeg column, from the same signals written by a python script and
// measured with ffmpeg 5.1.9:
//   ffmpeg -i case.wav -af ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=- -f null -
// (the last lavfi.r128.I printed).
const LayoutCase kLayouts[] = {
    {"mono", 1, 0, {0.5}, -9.680},
    {"stereo", 2, 0, {0.5, 0.25}, -8.670},
    {"3.0 with LFE (FL FR LFE)", 3, 0xB, {0.5, 0.25, 0.5}, -8.670},
    {"3.1 (FL FR FC LFE)", 4, 0xF, {0.5, 0.25, 0.4, 0.5}, -6.660},
    {"quad (FL FR BL BR)", 4, 0x33, {0.5, 0.25, 0.4, 0.3}, -4.920},
    {"5.1 back", 6, 0x3F, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2}, -4.610},
    {"5.1 side", 6, 0x60F, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2}, -4.610},
    // ffmpeg counts the rear pair of 7.1 as surround, BS.1770-4 does not: 7.1
    // with sound in the back pair is in MatchLibebur128ByPosition.
    {"7.1, sound in the side pair only", 8, 0x63F, {0, 0, 0, 0, 0, 0, 0.35, 0.15}, -7.480},
    {"unknown bit (FL FR bit 31)", 3, 0x80000003, {0.5, 0.25, 0.4}, -6.660},
    // ffmpeg guesses 5.1 for a plain six-channel header, as we do.
    {"plain six channels", 6, 0, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2}, -4.610},
};

TEST(LoudnessLayouts, MatchFfmpegWithinATenth)
{
    TempDir dir;
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        WriteLayout(dir / "l.wav", c);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile((dir / "l.wav").string())) << clip.LastOpen().Reason();
        CQuietProgress quiet;
        const Result r = MeasureLoudness(clip, quiet);
        ASSERT_TRUE(r.Ok()) << r.Reason();
        EXPECT_NEAR(c.ffmpeg, clip.Loudness().integrated, 0.1);
    }
}

// The weights by hand, for the layouts whose channel order says nothing.
TEST(LoudnessLayouts, WeightsFollowTheSpeakers)
{
    using W = ChannelWeight;
    const W F = W::Front, S = W::Surround, X = W::Excluded;
    struct Case {
        const char* name;
        uint16_t tag, channels;
        uint32_t mask;
        std::vector<W> weights;
    } cases[] = {
        {"plain mono", 1, 1, 0, {F}},
        {"plain 3: FL FR FC", 1, 3, 0, {F, F, F}},
        {"plain 4: quad", 1, 4, 0, {F, F, S, S}},
        {"plain 5: 5.0", 1, 5, 0, {F, F, F, S, S}},
        {"plain 6: 5.1", 1, 6, 0, {F, F, F, X, S, S}},
        {"plain 7: 6.1, back centre at 180", 1, 7, 0, {F, F, F, X, F, S, S}},
        {"plain 8: 7.1, rear pair beside the sides", 1, 8, 0, {F, F, F, X, F, F, S, S}},
        {"plain 10: first positions", 1, 10, 0, {F, F, F, X, F, F, F, F, F, S}},
        {"5.1 side", 0xFFFE, 6, 0x60F, {F, F, F, X, S, S}},
        {"5.0 back and back centre", 0xFFFE, 6, 0x137, {F, F, F, S, S, F}},
        {"front of centre", 0xFFFE, 4, 0xC3, {F, F, F, F}},
        {"7.1.4: tops at 1.0", 0xFFFE, 12, 0x2D63F, {F, F, F, X, F, F, S, S, F, F, F, F}},
        {"mask 0 means the default", 0xFFFE, 6, 0, {F, F, F, X, S, S}},
        {"LFE only", 0xFFFE, 1, 0x8, {X}},
        {"top back", 0xFFFE, 4, 0x38004, {F, F, F, F}},
        {"fewer bits than channels", 0xFFFE, 3, 0x8, {X, F, F}},
        {"more bits than channels", 0xFFFE, 2, 0x3F, {F, F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFormat wfx;
        wfx.wFormatTag = c.tag;
        wfx.nChannels = c.channels;
        wfx.dwChannelMask = c.mask;
        EXPECT_EQ(c.weights, ChannelWeightsOf(wfx));
    }
}

// Each channel placed where its speaker stands, as BS.1770-4's table is
// written for positions, and libebur128 told those positions: the two agree
// to a hundredth on the same samples.
TEST(LoudnessLayouts, MatchLibebur128ByPosition)
{
    struct Case {
        LayoutCase layout;
        std::vector<int> positions; // libebur128's channel per channel
    };
    const int L = EBUR128_Mp030, R = EBUR128_Mm030, C = EBUR128_Mp000, X = EBUR128_UNUSED;
    const std::vector<Case> cases = {
        {{"mono", 1, 0, {0.5}, 0}, {C}},
        {{"stereo", 2, 0x3, {0.5, 0.25}, 0}, {L, R}},
        {{"5.1 back", 6, 0x3F, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2}, 0},
         {L, R, C, X, EBUR128_Mp110, EBUR128_Mm110}},
        {{"5.1 side", 6, 0x60F, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2}, 0},
         {L, R, C, X, EBUR128_Mp090, EBUR128_Mm090}},
        {{"plain 6.1", 7, 0, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2, 0.35}, 0},
         {L, R, C, X, EBUR128_Mp180, EBUR128_Mp090, EBUR128_Mm090}},
        {{"7.1", 8, 0x63F, {0.5, 0.25, 0.4, 0.5, 0.3, 0.2, 0.35, 0.15}, 0},
         {L, R, C, X, EBUR128_Mp135, EBUR128_Mm135, EBUR128_Mp090, EBUR128_Mm090}},
        {{"plain 7.1", 8, 0, {0.1, 0.2, 0.1, 0.5, 0.45, 0.4, 0.05, 0.1}, 0},
         {L, R, C, X, EBUR128_Mp135, EBUR128_Mm135, EBUR128_Mp090, EBUR128_Mm090}},
        {{"7.1.4", 12, 0x2D63F, {0.2, 0.2, 0.2, 0.5, 0.3, 0.2, 0.1, 0.1, 0.3, 0.3, 0.4, 0.4}, 0},
         {L, R, C, X, EBUR128_Mp135, EBUR128_Mm135, EBUR128_Mp090, EBUR128_Mm090, EBUR128_Up030,
          EBUR128_Um030, EBUR128_Up135, EBUR128_Um135}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        const LayoutCase& l = c.layout;
        ASSERT_EQ(l.channels, c.positions.size());
        ebur128_state* st = ebur128_init(l.channels, 48000, EBUR128_MODE_I);
        ASSERT_NE(nullptr, st);
        for (unsigned ch = 0; ch < l.channels; ++ch)
            ASSERT_EQ(EBUR128_SUCCESS, ebur128_set_channel(st, ch, c.positions[ch]));
        // The 24-bit samples the file holds, read back as libebur128 takes them.
        const Bytes bytes = Signal(l);
        std::vector<int32_t> samples(bytes.size() / 3);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int32_t(uint32_t(bytes[3 * i]) << 8 | uint32_t(bytes[3 * i + 1]) << 16 |
                                 uint32_t(bytes[3 * i + 2]) << 24);
        ASSERT_EQ(EBUR128_SUCCESS, ebur128_add_frames_int(st, samples.data(), samples.size() / l.channels));
        double want = 0;
        ASSERT_EQ(EBUR128_SUCCESS, ebur128_loudness_global(st, &want));
        ebur128_destroy(&st);

        WriteLayout(dir / "p.wav", l);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile((dir / "p.wav").string())) << clip.LastOpen().Reason();
        CQuietProgress quiet;
        ASSERT_TRUE(MeasureLoudness(clip, quiet).Ok());
        EXPECT_NEAR(want, clip.Loudness().integrated, 0.01);
    }
}

} // namespace
} // namespace kadrune::test
