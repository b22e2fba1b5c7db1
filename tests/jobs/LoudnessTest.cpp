// SPDX-License-Identifier: MIT
// Loudness measurement against the EBU's conformance cases (Tech 3341 and
// 3342, signals generated as the documents describe them), the decoder, the
// cache on the clip, and the levels for a loudness target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "jobs/Jobs.h"
#include "jobs/Loudness.h"
#include "jobs/JobTestSupport.h"
#include "jobs/LoudnessSignals.h"

namespace kadrune::test {
namespace {

LoudnessInfo Measure(const std::filesystem::path& path)
{
    CWaveFile clip;
    EXPECT_TRUE(clip.SetFile(path.string()));
    CQuietProgress quiet;
    Result r = MeasureLoudness(clip, quiet);
    EXPECT_TRUE(r.Ok()) << r.Reason();
    return clip.Loudness();
}

// ---- EBU Tech 3341, minimum requirements: integrated loudness, ±0.1 LU.

struct IntegratedCase {
    int number;
    unsigned channels;
    std::vector<Step> steps;
    double expected;
};

class Tech3341 : public ::testing::TestWithParam<IntegratedCase> {};

TEST_P(Tech3341, IntegratedLoudnessWithinATenth)
{
    const IntegratedCase& c = GetParam();
    TempDir dir;
    WriteSignal(dir / "case.wav", Tone(c.channels, 48000, 1000, c.steps));
    EXPECT_NEAR(c.expected, Measure(dir / "case.wav").integrated, 0.1) << "case " << c.number;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3341,
    ::testing::Values(
        IntegratedCase{1, 2, {{20, {-23}}}, -23.0}, IntegratedCase{2, 2, {{20, {-33}}}, -33.0},
        IntegratedCase{3, 2, {{10, {-36}}, {60, {-23}}, {10, {-36}}}, -23.0},
        IntegratedCase{4, 2, {{10, {-72}}, {10, {-36}}, {60, {-23}}, {10, {-36}}, {10, {-72}}},
                       -23.0},
        IntegratedCase{5, 2, {{20, {-26}}, {20.1, {-20}}, {20, {-26}}}, -23.0},
        // L, R, C, Ls, Rs: the surrounds weigh 1.41.
        IntegratedCase{6, 5, {{20, {-28, -28, -24, -30, -30}}}, -23.0}));

// ---- EBU Tech 3342: loudness range, ±1 LU.

struct RangeCase {
    int number;
    std::vector<Step> steps;
    double expected;
};

class Tech3342 : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Tech3342, LoudnessRangeWithinOneLu)
{
    const RangeCase& c = GetParam();
    TempDir dir;
    WriteSignal(dir / "case.wav", Tone(2, 48000, 1000, c.steps));
    EXPECT_NEAR(c.expected, Measure(dir / "case.wav").range, 1.0) << "case " << c.number;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3342,
    ::testing::Values(RangeCase{1, {{20, {-20}}, {20, {-30}}}, 10},
                      RangeCase{2, {{20, {-20}}, {20, {-15}}}, 5},
                      RangeCase{3, {{20, {-40}}, {20, {-20}}}, 20},
                      RangeCase{4, {{20, {-50}}, {20, {-35}}, {20, {-20}}, {20, {-35}}, {20, {-50}}},
                                15}));

// ---- The decoder: every integer container and float, by hand.

struct DecodeCase {
    const char* name;
    uint16_t tag, bits, blockAlign;
    Bytes in;
    std::vector<float> expected;
};

TEST(LoudnessDecode, EveryContainerToFullScaleOne)
{
    auto f32 = [](float v) {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto f64 = [](double v) {
        Bytes b(8);
        std::memcpy(b.data(), &v, 8);
        return b;
    };
    Bytes floats = f32(0.25f), more = f32(-2.0f);
    floats.insert(floats.end(), more.begin(), more.end());
    Bytes doubles = f64(-0.5), big = f64(1.5);
    doubles.insert(doubles.end(), big.begin(), big.end());
    const DecodeCase cases[] = {
        {"8-bit unsigned", 1, 8, 2, {0x00, 0x80, 0xFF, 0xC0}, {-1.0f, 0.0f, 127 / 128.0f, 0.5f}},
        {"16-bit", 1, 16, 4, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0xFF, 0xFF},
         {-1.0f, 32767 / 32768.0f, 0.5f, -1 / 32768.0f}},
        // 16 valid bits in the high bytes of 3-byte containers; the low
        // byte's stray bits are masked.
        {"16 of 24 bits", 1, 16, 6, {0xAA, 0x00, 0x40, 0xAA, 0x00, 0xC0, 0xAA, 0x00, 0x20, 0xAA, 0x00, 0xE0},
         {0.5f, -0.5f, 0.25f, -0.25f}},
        {"24-bit", 1, 24, 6, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         {-1.0f, 0.5f, 1 / 8388608.0f, -1 / 8388608.0f}},
        {"32-bit", 1, 32, 8, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {"float", 3, 32, 8, floats, {0.25f, -2.0f}},
        {"double", 3, 64, 16, doubles, {-0.5f, 1.5f}},
    };
    for (const DecodeCase& c : cases) {
        WaveFormat wfx;
        wfx.wFormatTag = c.tag;
        wfx.nChannels = 2;
        wfx.nBlockAlign = c.blockAlign;
        wfx.wBitsPerSample = c.bits;
        FrameLayout layout = FrameLayoutOf(wfx);
        ASSERT_TRUE(CanDecode(layout)) << c.name;
        const size_t frames = c.in.size() / c.blockAlign;
        std::vector<float> out(frames * 2, 99.0f);
        DecodeFrames(c.in.data(), frames, layout, out.data());
        EXPECT_EQ(c.expected, out) << c.name;
    }
}

TEST(LoudnessDecode, BitsBelowTheValidOnesAreIgnored)
{
    // 20 valid bits in a 24-bit container: the low 4 bits carry nothing.
    FrameLayout layout{1, 3, 3, 20, false};
    const Bytes in = {0x0F, 0x00, 0x40, 0x1F, 0x00, 0x00};
    std::vector<float> out(2);
    DecodeFrames(in.data(), 2, layout, out.data());
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_EQ(16 / 8388608.0f, out[1]);
}

TEST(LoudnessDecode, RefusesWhatItCannotRead)
{
    EXPECT_FALSE(CanDecode({2, 4, 3, 24, true}));  // 24-bit float
    EXPECT_FALSE(CanDecode({2, 3, 2, 16, false})); // frame smaller than its samples
    EXPECT_FALSE(CanDecode({0, 4, 2, 16, false}));
    EXPECT_FALSE(CanDecode({1, 2, 2, 17, false})); // more valid bits than the container
}

// ---- The scan: its region, progress, cancel and cache.

class LoudnessScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        Signal s = Noise(2, 44100, 6, 0.1, 0.5, 7);
        WriteSignal(dir / "in.wav", s, 16);
        Load(clip, dir / "in.wav");
    }
    TempDir dir;
    CWaveFile clip;
    RecordingProgress progress;
};

TEST_F(LoudnessScan, MeasuresTheTrimmedRegionOnly)
{
    // The region's bytes as a file of their own must measure the same.
    const Bytes all = ReadAll(dir / "in.wav");
    const uint32_t in = 44100 * 4, out = 2 * 44100 * 4;
    clip.SetSkipIn(in);
    clip.SetSkipOutAt(clip.DataSize() - out);
    Bytes region(all.begin() + 44 + in, all.end() - out);
    WavBuilder::Pcm(2, 44100, 16, region).Write(dir / "region.wav");
    ASSERT_TRUE(MeasureLoudness(clip, progress).Ok());
    const LoudnessInfo expected = Measure(dir / "region.wav");
    EXPECT_DOUBLE_EQ(expected.integrated, clip.Loudness().integrated);
    EXPECT_DOUBLE_EQ(expected.truePeak, clip.Loudness().truePeak);
    EXPECT_DOUBLE_EQ(expected.samplePeak, clip.Loudness().samplePeak);
    EXPECT_EQ((dir / "in.wav").string(), progress.text);
    EXPECT_EQ(uint64_t(clip.RegionLength()), progress.total);
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(progress.total, progress.steps.back());
}

TEST_F(LoudnessScan, CancelStopsWithNothingCached)
{
    progress.cancelAt = 0;
    Result r = MeasureLoudness(clip, progress);
    EXPECT_EQ(Status::Cancelled, r.status);
    EXPECT_FALSE(clip.Loudness().valid);
    EXPECT_EQ(1u, progress.steps.size());
    EXPECT_EQ(1, progress.ends);
}

TEST_F(LoudnessScan, CachedUntilATrimMoves)
{
    ASSERT_TRUE(MeasureLoudness(clip, progress).Ok());
    ASSERT_TRUE(MeasureLoudness(clip, progress).Ok());
    EXPECT_EQ(1, progress.begins); // the second answer came from the cache
    clip.SetSkipIn(clip.SkipIn());
    clip.SetLevel(500);           // the level is applied arithmetically
    EXPECT_TRUE(clip.Loudness().valid);
    clip.SetSkipIn(4000);
    EXPECT_FALSE(clip.Loudness().valid);
    ASSERT_TRUE(MeasureLoudness(clip, progress).Ok());
    clip.SetSkipOutAt(clip.DataSize() - 4000);
    EXPECT_FALSE(clip.Loudness().valid);
}

TEST_F(LoudnessScan, ShortDataChunkMeasuresWhatIsThere)
{
    // A header that claims twice the samples the file holds.
    const Bytes all = ReadAll(dir / "in.wav");
    const Bytes samples(all.begin() + 44, all.end());
    WavBuilder()
        .Fmt(1, 2, 44100, 176400, 4, 16)
        .DataClaiming(uint32_t(2 * samples.size()), samples)
        .Write(dir / "short.wav");
    CWaveFile shortClip;
    Load(shortClip, dir / "short.wav");
    ASSERT_TRUE(MeasureLoudness(shortClip, progress).Ok());
    const LoudnessInfo whole = Measure(dir / "in.wav");
    EXPECT_DOUBLE_EQ(whole.integrated, shortClip.Loudness().integrated);
    EXPECT_DOUBLE_EQ(whole.truePeak, shortClip.Loudness().truePeak);
}

TEST_F(LoudnessScan, EmptyRegionIsRefused)
{
    clip.SetSkipIn(clip.DataSize());
    EXPECT_EQ(Status::EmptyRegion, MeasureLoudness(clip, progress).status);
}

// ---- Levels for a target, by hand.

TEST(LoudnessLevel, TargetOrCeilingWhicheverIsLower)
{
    struct Case {
        double integrated, truePeakDb, target, ceiling;
        int32_t level;
        LevelLimit limit;
    } cases[] = {
        {-20, -6, -23, -1, 708, LevelLimit::Target},     // 1000·10^(-3/20) = 707.9
        {-20, -1.5, -14, -1, 1059, LevelLimit::Ceiling}, // 1000·10^(0.5/20) = 1059.3, floored
        {-60, -50, -14, -1, 199526, LevelLimit::Target}, // far past 2000
        {-23, -1, -23, -1, 1000, LevelLimit::Target},
        {-10, 2, -10, -1, 707, LevelLimit::Ceiling},     // 1000·10^(-3/20), floored
        {-14, -3, -16, -2, 794, LevelLimit::Target},     // 1000·10^(-2/20) = 794.3
    };
    for (const Case& c : cases) {
        LoudnessInfo m;
        m.valid = true;
        m.integrated = c.integrated;
        m.truePeak = FromDb(c.truePeakDb);
        TargetLevel t = LevelForTarget(m, c.target, c.ceiling);
        EXPECT_EQ(c.level, t.level) << c.integrated << " to " << c.target;
        EXPECT_EQ(c.limit, t.limit) << c.integrated << " to " << c.target;
    }
    LoudnessInfo silent;
    silent.valid = true;
    silent.integrated = -HUGE_VAL;
    EXPECT_EQ(LevelLimit::Silent, LevelForTarget(silent, -23).limit);
}

TEST(LoudnessLevel, ClipMarkOnlyPastFullScaleOfIntegers)
{
    LoudnessInfo m;
    m.valid = true;
    m.samplePeak = 0.5;
    WaveFormat pcm;
    pcm.wFormatTag = 1;
    pcm.wBitsPerSample = 16;
    WaveFormat flt = pcm;
    flt.wFormatTag = 3;
    flt.wBitsPerSample = 32;
    EXPECT_FALSE(WouldClip(m, 2000, pcm));
    EXPECT_TRUE(WouldClip(m, 2001, pcm));
    EXPECT_FALSE(WouldClip(m, 4000, flt));
    EXPECT_NEAR(-6.0206 + 6.0206, TruePeakDbAtLevel({true, -20, 0, 0.5, 0.5}, 2000), 1e-3);
    EXPECT_NEAR(-20 - 6.0206, LoudnessAtLevel({true, -20, 0, 0.5, 0.5}, 500), 1e-3);
}

// A region under one 400 ms gating block has no loudness; that is "too short",
// not silence, and a loudness target leaves its level. NaN or infinite float
// samples are said to be so.
TEST(LoudnessShort, TooShortAndNotFiniteAreNotSilence)
{
    TempDir dir;
    struct Case {
        const char* name;
        double seconds;
        double dbfs;
        bool poison; // a NaN and an infinity in a float copy
        bool tooShort, notFinite;
        LevelLimit limit;
    } cases[] = {
        {"100ms", 0.1, -20, false, true, false, LevelLimit::TooShort},
        {"399ms", 0.399, -20, false, true, false, LevelLimit::TooShort},
        {"400ms", 0.4, -20, false, false, false, LevelLimit::Target},
        {"SilentSecond", 1.0, -200, false, false, false, LevelLimit::Silent},
        {"NaNSecond", 1.0, -20, true, false, true, LevelLimit::NotFinite},
        {"NaN100ms", 0.1, -20, true, true, true, LevelLimit::NotFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signal s = Tone(2, 48000, 1000, {{c.seconds, {c.dbfs}}});
        if (c.dbfs < -150)
            std::fill(s.x.begin(), s.x.end(), 0.0);
        const std::filesystem::path path = dir / (std::string(c.name) + ".wav");
        if (c.poison) {
            s.x[10] = NAN;
            s.x[21] = INFINITY;
            Bytes data(s.x.size() * 4);
            for (size_t i = 0; i < s.x.size(); ++i) {
                const float f = float(s.x[i]);
                std::memcpy(data.data() + 4 * i, &f, 4);
            }
            WavBuilder().Fmt(3, 2, 48000, 384000, 8, 32).Data(data).Write(path);
        } else {
            WriteSignal(path, s, 16);
        }
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string()));
        clip.SetLevel(640);
        CQuietProgress quiet;
        ASSERT_TRUE(MeasureLoudness(clip, quiet).Ok());
        const LoudnessInfo& m = clip.Loudness();
        EXPECT_EQ(c.tooShort, m.tooShort);
        EXPECT_EQ(c.notFinite, m.notFinite);
        const TargetLevel t = LevelForTarget(m, -16.0);
        EXPECT_EQ(c.limit, t.limit);
        EXPECT_EQ(c.limit == LevelLimit::Target, SetsLevel(t.limit));
        const std::string why = NoLoudnessReason(m);
        if (c.notFinite)
            EXPECT_EQ(0u, why.find("NaN or infinite samples")) << why;
        else if (c.tooShort)
            EXPECT_EQ("too short: the region lasts " + std::to_string(int(c.seconds * 1000)) +
                          " ms, under the 400 ms that loudness is measured over",
                      why);
        else
            EXPECT_EQ("", why);
    }
}

} // namespace
} // namespace kadrune::test
