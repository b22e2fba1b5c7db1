// SPDX-License-Identifier: MIT
// The silence finder against a reference worked out here from the rule: a
// frame is sound when any sample's magnitude is above full scale x
// 10^(dB/20); the trims keep the sound and the margin, clipped to the data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "formats/FormatFixtures.h"
#include "jobs/SilenceTrim.h"
#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

namespace kadrune::test {
namespace {

// Builds wave files with known silence and sound, runs the silence finder on them and compares the
// trims with hand-computed values or with Reference, a plain scan of every frame. Burst and Noise
// make the sample data, Load writes it to a temporary file and opens it as a clip, and Find runs
// the search with quiet progress. ApplySilenceTrims then moves the clip's trims, in a separate
// step. Search spans are in frames, while trims are in bytes of sample data, so expected values
// are multiplied by the frame size. Further tests cover the amount read, cancelling and a changed
// file.
constexpr uint32_t kRate = 8000;

double FullScale(const Coding& c)
{
    // Integer samples are measured in valid bits, not container bits: 16 valid bits give 32768.
    return c.isFloat ? 1.0 : std::ldexp(1.0, c.valid - 1);
}

// A sample value (valid-bit units, or float) at dB of full scale, rounded
// toward zero as a recorder stores it.
double Level(const Coding& c, double db)
{
    // For 16 bits at -20 dB this is 3276.8, stored as 3276. Rounding toward zero keeps a sample at
    // the threshold level from landing above the threshold.
    const double v = FullScale(c) * std::pow(10.0, db / 20.0);
    return c.isFloat ? v : std::trunc(v);
}

struct RefTrims {
    bool silent = true;
    // Both are byte offsets from the start of the data. skipOutAt is where the kept part ends,
    // unlike the clip's SkipOut, which counts back from the end.
    uint64_t skipIn = 0, skipOutAt = 0;
};

RefTrims Reference(const Coding& c, const Bytes& data, double db, double margin)
{
    const size_t align = size_t(c.channels) * c.container;
    const size_t frames = data.size() / align;
    // The limit is not rounded, and the comparison below is strict: a sample equal to it is still
    // silence.
    const double limit = FullScale(c) * std::pow(10.0, db / 20.0);
    auto loud = [&](size_t f) {
        for (size_t ch = 0; ch < c.channels; ++ch)
            if (std::fabs(Decode(c, data.data() + f * align + ch * c.container)) > limit)
                return true;
        return false;
    };
    RefTrims r;
    size_t first = 0;
    while (first < frames && !loud(first))
        ++first;
    // Leaving here also protects the backward scan below, which has no bound of its own and relies
    // on some frame being loud.
    if (first == frames)
        return r;
    size_t last = frames - 1;
    while (!loud(last))
        --last;
    // Rounded to whole frames, so 0.05 s at 8000 Hz is 400. It is signed because first - m may
    // fall below zero before it is clipped.
    const int64_t m = std::llround(margin * kRate);
    r.silent = false;
    r.skipIn = uint64_t(std::max<int64_t>(0, int64_t(first) - m)) * align;
    // One past the last loud frame, plus the margin. With sound ending at frame 5999 and a margin
    // of 800, the kept part ends at 6800.
    const int64_t end = int64_t(last) + 1 + m;
    r.skipOutAt = end >= int64_t(frames) ? data.size() : uint64_t(end) * align;
    return r;
}

// Silence, then `loud` frames of a square wave at -20 dBFS in the last
// channel only (the others stay silent), then silence.
Bytes Burst(const Coding& c, size_t before, size_t loud, size_t after)
{
    const size_t align = size_t(c.channels) * c.container;
    Bytes data((before + loud + after) * align);
    for (size_t f = 0; f < data.size() / align; ++f)
        for (size_t ch = 0; ch < c.channels; ++ch) {
            double v = 0;
            if (ch + 1 == c.channels && f >= before && f < before + loud)
                v = (f % 2 ? -1 : 1) * Level(c, -20);
            // Silent samples go through Encode as well, so silence has the bytes that the coding
            // uses for zero.
            Encode(c, v, data.data() + f * align + ch * c.container);
        }
    return data;
}

// Noise whose peak is exactly `db`, between two runs of digital silence.
Bytes Noise(const Coding& c, double db, size_t pad, size_t frames, uint32_t seed)
{
    const size_t align = size_t(c.channels) * c.container;
    Bytes data((pad + frames + pad) * align);
    const double peak = Level(c, db);
    // A fixed seed repeats the same noise on each run. Expected trims are still worked out from
    // the data, because the distribution's exact output may differ between standard libraries.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (size_t f = 0; f < data.size() / align; ++f)
        for (size_t ch = 0; ch < c.channels; ++ch) {
            double v = 0;
            if (f >= pad && f < pad + frames) {
                v = uni(gen) * peak;
                if (!c.isFloat)
                    v = std::trunc(v);
                // Random values could all stay short of the peak, so two frames are forced to it
                // in every channel. With pad and frames both 3000 these are frames 4000 and 5000.
                if (f == pad + frames / 3 || f == pad + 2 * frames / 3)
                    v = f % 2 ? -peak : peak;
            }
            Encode(c, v, data.data() + f * align + ch * c.container);
        }
    return data;
}

struct Loaded {
    // Declared before the clip so that it is destroyed after it: members go in reverse order, and
    // the clip refers to a file in this directory.
    TempDir dir;
    CWaveFile clip;
};

std::unique_ptr<Loaded> Load(const Coding& c, const Bytes& data)
{
    auto l = std::make_unique<Loaded>();
    const auto path = l->dir / "take.wav";
    WriteAll(path, WaveFile(c, kRate, data, c.isFloat));
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(l->clip.SetFile(path.string()));
    return l;
}

SilenceTrims Find(const CWaveFile& clip, double db, double margin, TrimEnds ends = TrimEnds::Both)
{
    CQuietProgress quiet;
    SilenceTrims t;
    SilenceOptions o;
    o.thresholdDb = db;
    o.marginSeconds = margin;
    o.ends = ends;
    EXPECT_TRUE(FindSilenceTrims(clip, o, quiet, t));
    return t;
}

TEST(SilenceTrim, BurstsInEveryCodingAndInOneChannelOnly)
{
    for (const Coding& c : AllCodings()) {
        SCOPED_TRACE(c.name);
        const size_t align = size_t(c.channels) * c.container;
        // 0.5 s of silence, 0.25 s of sound, 0.75 s of silence; margin 0.1 s.
        const Bytes data = Burst(c, 4000, 2000, 6000);
        auto l = Load(c, data);
        const SilenceTrims t = Find(l->clip, -50, 0.10);
        ASSERT_FALSE(t.silent);
        // 0.1 s is 800 frames, so the kept part runs from frame 3200 to frame 6800.
        EXPECT_EQ(t.skipIn, (4000u - 800u) * align);
        EXPECT_EQ(t.skipOutAt, (6000u + 800u) * align);
        ApplySilenceTrims(l->clip, t, TrimEnds::Both);
        EXPECT_EQ(l->clip.SkipIn(), (4000u - 800u) * align);
        // Counted from the end: 12000 frames in all less 6800 leaves 5200.
        EXPECT_EQ(l->clip.SkipOut(), (6000u - 800u) * align);
    }
}

TEST(SilenceTrim, NoiseJustAboveTheThresholdIsSoundAndJustBelowIsSilence)
{
    for (const Coding& c : AllCodings()) {
        for (double offset : {+1.0, -1.0}) {
            SCOPED_TRACE(std::string(c.name) + (offset > 0 ? " +1 dB" : " -1 dB"));
            const Bytes data = Noise(c, -20 + offset, 3000, 3000, 7);
            auto l = Load(c, data);
            // The first and last loud frames depend on the random values, so the expected trims
            // are scanned from the same data.
            const RefTrims ref = Reference(c, data, -20, 0.05);
            ASSERT_EQ(ref.silent, offset < 0); // the fixture does what it says
            const SilenceTrims t = Find(l->clip, -20, 0.05);
            EXPECT_EQ(t.silent, ref.silent);
            if (!ref.silent) {
                EXPECT_EQ(t.skipIn, ref.skipIn);
                EXPECT_EQ(t.skipOutAt, ref.skipOutAt);
            }
        }
    }
}

TEST(SilenceTrim, AllSilentFileIsLeftAsItWas)
{
    const Coding c = AllCodings()[1]; // 16-bit stereo
    // At 16 bits the peak is 92 and the -50 dB limit about 103.6, so the noise is not digital zero
    // but still counts as silence.
    auto l = Load(c, Noise(c, -51, 100, 4000, 3));
    // One frame already trimmed, so that resetting the trim to zero would show up as a change.
    l->clip.SetSkipIn(4);
    const SilenceTrims t = Find(l->clip, -50, 0.1);
    EXPECT_TRUE(t.silent);
    ApplySilenceTrims(l->clip, t, TrimEnds::Both);
    EXPECT_EQ(l->clip.SkipIn(), 4u);
    EXPECT_EQ(l->clip.SkipOut(), 0u);
    // Searched from the end only, the same.
    EXPECT_TRUE(Find(l->clip, -50, 0.1, TrimEnds::End).silent);
}

TEST(SilenceTrim, MarginStopsAtTheFileEnds)
{
    const Coding c = AllCodings()[1];
    const size_t align = 4;
    // before and after are frames, margin is in seconds, and in and outAt are byte offsets. In the
    // second case 900 - 800 leaves 100 frames to skip, while the far end is clipped to all 1020
    // frames.
    struct Case {
        size_t before, after;
        double margin;
        uint64_t in, outAt;
    } cases[] = {
        {10, 20, 0.1, 0, (10 + 100 + 20) * align},       // 800 frames wanted, 10 and 20 there
        {900, 20, 0.1, 100 * align, (900 + 100 + 20) * align},
        {10, 900, 0.1, 0, (10 + 100 + 800) * align},
        {0, 0, 0.0, 0, 100 * align},                      // sound to both edges
        {300, 300, 0.0, 300 * align, 400 * align},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        auto l = Load(c, Burst(c, k.before, 100, k.after));
        const SilenceTrims t = Find(l->clip, -50, k.margin);
        EXPECT_EQ(t.skipIn, k.in);
        EXPECT_EQ(t.skipOutAt, k.outAt);
    }
}

TEST(SilenceTrim, OnlyTheEndsAskedForMove)
{
    const Coding c = AllCodings()[1];
    auto l = Load(c, Burst(c, 1000, 100, 1000));
    // Starting trims of 10 and 20 frames differ from what the search finds, so an end that moves
    // without being asked for is noticed.
    l->clip.SetSkipIn(40);
    l->clip.SetSkipOutAt(l->clip.DataSize() - 80);
    ApplySilenceTrims(l->clip, Find(l->clip, -50, 0, TrimEnds::End), TrimEnds::End);
    EXPECT_EQ(l->clip.SkipIn(), 40u);
    EXPECT_EQ(l->clip.SkipOut(), 1000u * 4);
    ApplySilenceTrims(l->clip, Find(l->clip, -50, 0, TrimEnds::Start), TrimEnds::Start);
    EXPECT_EQ(l->clip.SkipIn(), 1000u * 4);
    EXPECT_EQ(l->clip.SkipOut(), 1000u * 4);
}

// Reads the ends only: a long file with short silences costs the silences.
TEST(SilenceTrim, ReadsFromTheEndsOnly)
{
    const Coding c = {"pcm16", 1, 1, 2, 2, 16, false, 16, "16"};
    const size_t align = 4;
    const size_t second = kRate;
    // 1 s of silence, 10 minutes of sound, 1.5 s of silence.
    const Bytes data = Burst(c, second, 600 * second, 3 * second / 2);
    auto l = Load(c, data);
    std::unique_ptr<CRiffFile> probe;
    ClipIdentity id;
    ASSERT_TRUE(OpenWave(l->clip.Path(), probe, id));
    // The count after opening is the baseline, which separates the search's own reads from those
    // of parsing the file.
    const uint64_t opened = probe->BytesRead();
    CQuietProgress quiet;
    SoundSpan span;
    ASSERT_TRUE(FindSound(*probe, id.wfx, id.data.dwDataOffset, id.dataSize, TrimEnds::Both, -50,
                          quiet, "x", span));
    const uint64_t read = probe->BytesRead() - opened;
    EXPECT_EQ(span.first, second);
    // The end is exclusive and in frames: 1 s of silence plus 600 s of sound is 601 x 8000.
    EXPECT_EQ(span.end, 601 * second);
    const uint64_t silence = (second + 3 * second / 2) * align;
    // Opening may already have read some of the leading silence, so its bytes count toward the
    // minimum.
    EXPECT_GE(read + opened, silence);
    // The silences and at most a read's worth past each edge: under 5% of the file.
    EXPECT_LE(read, silence + 512 * 1024);
    // The silences are 80000 bytes of a file of about 19.3 MB; even with the 512 KiB allowance the
    // total stays well below the 5% mark of 964000.
    EXPECT_LT(read + opened, data.size() / 20);

    // An all-silent file is read once, never twice.
    const Bytes quietData(60 * second * align, 0);
    auto s = Load(c, quietData);
    std::unique_ptr<CRiffFile> p2;
    ClipIdentity id2;
    ASSERT_TRUE(OpenWave(s->clip.Path(), p2, id2));
    ASSERT_TRUE(FindSound(*p2, id2.wfx, id2.data.dwDataOffset, id2.dataSize, TrimEnds::Both, -50,
                          quiet, "x", span));
    EXPECT_TRUE(span.silent);
    // A full pass from each end would read 3.84 MB, against 1.92 MB of data plus the allowance, so
    // the second pass must be skipped when the first finds no sound.
    EXPECT_LE(p2->BytesRead(), quietData.size() + 256 * 1024);
}

class StopAfter : public IProgress {
public:
    explicit StopAfter(int steps) : m_left(steps) {}
    bool Begin(const std::string&, uint64_t) override { return true; }
    // Returns true for the given number of steps and false afterwards. With 1, the first call
    // continues and the second asks to stop.
    bool Step(uint64_t) override { return m_left-- > 0; }
    void End() override { ++ended; }
    int ended = 0;

private:
    int m_left;
};

TEST(SilenceTrim, CancelStopsTheSearch)
{
    const Coding c = AllCodings()[1];
    // Ten seconds of silence give the search no sound to stop at, so only the progress object can
    // end it early.
    auto l = Load(c, Bytes(8000 * 4 * 10, 0));
    StopAfter stop(1);
    SilenceTrims t;
    Result r = FindSilenceTrims(l->clip, SilenceOptions{}, stop, t);
    EXPECT_EQ(r.status, Status::Cancelled);
    // End must be called exactly once even when the search is cancelled.
    EXPECT_EQ(stop.ended, 1);
}

TEST(SilenceTrim, AFileChangedSinceItWasListedIsRefused)
{
    const Coding c = AllCodings()[1];
    auto l = Load(c, Burst(c, 100, 100, 100));
    // The new file is 100 frames longer, so its size differs from the listed one and the result
    // does not hang on the clock's resolution.
    WriteAll(l->dir / "take.wav", WaveFile(c, kRate, Burst(c, 100, 100, 200), false));
    SilenceTrims t;
    CQuietProgress quiet;
    EXPECT_EQ(FindSilenceTrims(l->clip, SilenceOptions{}, quiet, t).status, Status::Changed);
}

} // namespace
} // namespace kadrune::test
