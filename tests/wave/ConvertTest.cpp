// SPDX-License-Identifier: MIT
// The converter's streaming and the clip's target: the blocks it is fed in
// never change the bytes, the frame count is the rule's, the formats it
// makes are the headers' rules, and the clip keeps only what differs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "wave/Convert.h"
#include "wave/Dither.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

using namespace kadrune;

namespace {

WaveFormat Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFormat w;
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = uint16_t(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.wFmtSize = 16;
    return w;
}

std::vector<uint8_t> Noise16(size_t frames, uint16_t channels)
{
    std::mt19937 rng(5);
    std::vector<uint8_t> bytes(frames * channels * 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const uint16_t v = uint16_t(rng() % 40000 - 20000);
        bytes[i] = uint8_t(v);
        bytes[i + 1] = uint8_t(v >> 8);
    }
    return bytes;
}

// Converts in pieces of the given sizes (bytes, whole frames), cycling.
std::vector<uint8_t> Convert(const WaveFormat& from, const WaveFormat& to, const std::vector<uint8_t>& in,
                             const std::vector<size_t>& pieces, DitherMode mode = DitherMode::Tpdf)
{
    CConverter c;
    EXPECT_TRUE(c.Open(from, to, mode, 42, in.size() / from.nBlockAlign));
    std::vector<uint8_t> out;
    const CConverter::Sink sink = [&](const uint8_t* p, uint32_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    };
    size_t at = 0, k = 0;
    while (at < in.size()) {
        const size_t n = std::min(pieces[k++ % pieces.size()] * from.nBlockAlign, in.size() - at);
        EXPECT_TRUE(c.Push(in.data() + at, uint32_t(n), sink));
        at += n;
    }
    EXPECT_TRUE(c.Finish(sink));
    EXPECT_EQ(c.FramesOut() * to.nBlockAlign, out.size());
    return out;
}

} // namespace

TEST(Convert, BlocksNeverChangeTheBytes)
{
    const WaveFormat from = Format(kWaveFormatPcm, 2, 48000, 16);
    const std::vector<uint8_t> in = Noise16(30011, 2);
    struct Case {
        uint32_t rate;
        TargetCoding coding;
        uint16_t channels;
        DitherMode mode;
    } cases[] = {
        {44100, TargetCoding::Int16, 0, DitherMode::Tpdf}, {96000, TargetCoding::Int24, 1, DitherMode::Shaped},
        {8000, TargetCoding::Float32, 0, DitherMode::None}, {0, TargetCoding::Int8, 1, DitherMode::Tpdf},
        {22050, TargetCoding::Float64, 0, DitherMode::Tpdf},
    };
    for (const Case& k : cases) {
        const WaveFormat to = ConvertedFormat(from, {k.rate, k.coding, k.channels, k.mode});
        const std::vector<uint8_t> whole = Convert(from, to, in, {4096}, k.mode);
        EXPECT_EQ(whole.size(), ConvertedFrames(30011, 48000, to.nSamplesPerSec) * to.nBlockAlign);
        EXPECT_EQ(whole, Convert(from, to, in, {1, 7, 4099, 333, 16384}, k.mode)) << to.nSamplesPerSec;
        EXPECT_EQ(whole, Convert(from, to, in, {30011}, k.mode)) << to.nSamplesPerSec;
    }
}

TEST(Convert, FramesRoundHalfUp)
{
    // round(frames x to / from) with halves up, worked out by hand.
    EXPECT_EQ(ConvertedFrames(1, 48000, 44100), 1u);      // 0.91875
    EXPECT_EQ(ConvertedFrames(1, 44100, 22050), 1u);      // 0.5 up
    EXPECT_EQ(ConvertedFrames(3, 44100, 22050), 2u);      // 1.5 up
    EXPECT_EQ(ConvertedFrames(160, 48000, 44100), 147u);  // exact
    EXPECT_EQ(ConvertedFrames(1, 48000, 16000), 0u);      // 0.333
    EXPECT_EQ(ConvertedFrames(uint64_t(1) << 40, 48000, 768000), uint64_t(1) << 44);
}

TEST(Convert, FormatsFollowTheHeaderKind)
{
    // Plain 16-bit stereo to float mono: the plain float record (18 bytes).
    WaveFormat f = ConvertedFormat(Format(kWaveFormatPcm, 2, 44100, 16), {0, TargetCoding::Float32, 1});
    EXPECT_EQ(f.wFormatTag, kWaveFormatIeeeFloat);
    EXPECT_EQ(FormatRecordSize(f), 18u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    // EXTENSIBLE 5.1 to stereo 24-bit: still EXTENSIBLE, the mask FL FR.
    WaveFormat six = Format(kWaveFormatExtensible, 6, 48000, 16);
    six.wValidBitsPerSample = 16;
    six.dwChannelMask = 0x3F;
    six.SubFormat[0] = 1;
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    std::memcpy(six.SubFormat + 2, tail, 14);
    f = ConvertedFormat(six, {0, TargetCoding::Int24, 2});
    EXPECT_EQ(f.wFormatTag, kWaveFormatExtensible);
    EXPECT_EQ(f.dwChannelMask, 0x3u);
    EXPECT_EQ(f.wValidBitsPerSample, 24);
    EXPECT_EQ(f.nBlockAlign, 6);
    EXPECT_EQ(CodingOf(f), kWaveFormatPcm);
    // Nothing to change: the very same record.
    const WaveFormat same = ConvertedFormat(six, {48000, TargetCoding::Int16, 6});
    EXPECT_EQ(std::memcmp(&same, &six, sizeof same), 0);
    EXPECT_FALSE(Converts(six, same));
}

TEST(Convert, RefusalsSayWhy)
{
    const WaveFormat st = Format(kWaveFormatPcm, 2, 44100, 16);
    struct Case {
        TargetFormat t;
        const char* says;
    } cases[] = {
        {{768001, TargetCoding::Keep, 0}, "outside 1 Hz to 768 kHz"},
        {{0, TargetCoding::Keep, 3}, "no channel matrix"},
        {{0, TargetCoding::Keep, 6}, "no channel matrix"},
        {{43, TargetCoding::Keep, 0}, "1024 times apart"},
    };
    for (const Case& c : cases) {
        const Result r = CheckConversion(st, c.t);
        EXPECT_EQ(r.status, Status::Mismatch);
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
    }
    EXPECT_TRUE(CheckConversion(st, {44, TargetCoding::Int8, 1}));
}

TEST(Convert, ClipKeepsOnlyWhatDiffers)
{
    CWaveFile clip;
    clip.Describe(Format(kWaveFormatPcm, 2, 44100, 16), 44100 * 4);
    EXPECT_FALSE(clip.HasEdits());
    // The source's own values are no edit.
    ASSERT_TRUE(clip.SetTarget({44100, TargetCoding::Int16, 2, DitherMode::Shaped}));
    EXPECT_FALSE(clip.HasEdits());
    EXPECT_EQ(clip.Target().dither, DitherMode::Shaped);
    ASSERT_TRUE(clip.SetTarget({48000, TargetCoding::Int16, 1}));
    EXPECT_TRUE(clip.HasEdits());
    EXPECT_EQ(clip.Target().rate, 48000u);
    EXPECT_EQ(clip.Target().coding, TargetCoding::Keep);
    EXPECT_EQ(clip.OutputFormat().nChannels, 1);
    // A refusal changes nothing.
    std::string why;
    EXPECT_FALSE(clip.SetTarget({0, TargetCoding::Keep, 4}, &why));
    EXPECT_NE(why.find("no channel matrix"), std::string::npos);
    EXPECT_EQ(clip.Target().rate, 48000u);
    ClipEdits e = clip.Edits();
    e.target.channels = 5;
    EXPECT_FALSE(clip.SetEdits(e));
    EXPECT_EQ(clip.Target().channels, 1);
}

TEST(Dither, SeedIsTheNameAndSize)
{
    // FNV-1a of the name's bytes then the size's: a folder does not count.
    EXPECT_EQ(DitherSeed("/a/take.wav", 10), DitherSeed("/b/c/take.wav", 10));
    EXPECT_NE(DitherSeed("take.wav", 10), DitherSeed("take.wav", 11));
    EXPECT_NE(DitherSeed("take.wav", 10), DitherSeed("take2.wav", 10));
    // The first value of FNV-1a 64 of "" with the 8 bytes of 0: by hand,
    // h = offset basis; each byte b: h = (h ^ b) * prime.
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < 8; ++i)
        h = (h ^ 0) * 0x100000001B3ull;
    EXPECT_EQ(DitherSeed("", 0), h);
    // TPDF stays inside (-1, 1) with mean 0 and variance 1/6.
    CNoise n(7);
    double sum = 0, sq = 0;
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        const double v = n.Tpdf();
        ASSERT_GT(v, -1.0);
        ASSERT_LT(v, 1.0);
        sum += v;
        sq += v * v;
    }
    EXPECT_NEAR(sum / count, 0.0, 0.005);
    EXPECT_NEAR(sq / count, 1.0 / 6, 0.003);
}
