// SPDX-License-Identifier: MIT
// The true-peak limiter of a loudness target: one click no longer holds a
// file under its target. The written file, measured by libebur128, keeps its
// true peak at the ceiling and reaches the target; samples far from the
// click get the plain level; without the option nothing changes.
#include <gtest/gtest.h>

#include <cmath>

#include "jobs/Jobs.h"
#include "jobs/JobTestSupport.h"
#include "jobs/Loudness.h"
#include "jobs/LoudnessReference.h"
#include "jobs/LoudnessSignals.h"
#include "support/Reference.h"

namespace kadrune::test {
namespace {

constexpr unsigned kRate = 44100;
constexpr size_t kClick = kRate * 7; // frame of the click

// Noise near -30 dBFS RMS, one click at -3 dBFS in the left channel.
Signal Clicky()
{
    Signal s = Noise(2, kRate, 16, FromDb(-30), 0.6, 77);
    s.x[2 * kClick] = FromDb(-3);
    return s;
}

std::filesystem::path Written(CWaveFile& clip, const std::filesystem::path& out)
{
    CQuietProgress quiet;
    EXPECT_EQ(Status::Ok,
              RunExport(clip, clip.SkipIn(), clip.DataSize() - clip.SkipOut(), out.string(), quiet).status);
    return out;
}

TEST(Limiter, OneClickNoLongerHoldsTheFileUnderItsTarget)
{
    TempDir dir;
    for (const Coding& c : {kCodings[1], kCodings[2], kCodings[4]}) {
        SCOPED_TRACE(c.name);
        Write(dir / "in.wav", Clicky(), c);
        CQuietProgress quiet;
        // Without the limiter the ceiling wins, far under the target.
        CWaveFile plain;
        Load(plain, dir / "in.wav");
        TargetLevel without;
        ASSERT_TRUE(CheckedLevelForTarget(plain, -16, -1, quiet, without).Ok());
        ASSERT_EQ(LevelLimit::Ceiling, without.limit);
        EXPECT_EQ(nullptr, without.limiter);

        CWaveFile clip;
        Load(clip, dir / "in.wav");
        TargetLevel t;
        ASSERT_TRUE(CheckedLevelForTarget(clip, -16, -1, quiet, t, nullptr, ScanOptions(), true).Ok());
        ASSERT_NE(nullptr, t.limiter);
        EXPECT_EQ(LevelLimit::Target, t.limit);
        // The target's level, over the ceiling's; the deepest dip is what
        // takes the click from that level back to the ceiling's.
        EXPECT_GT(t.level, without.level * 3 / 2);
        EXPECT_NEAR(AmplitudeDb(double(without.level) / t.level), t.limiterEffect.deepestDb, 0.2);
        // One dip: the 2 ms look-ahead, the 25 frames held, and the release
        // at 10 dB per 50 ms.
        EXPECT_NEAR(0.002 + 25.0 / kRate - t.limiterEffect.deepestDb / 200.0, t.limiterEffect.seconds, 0.001);
        clip.SetLevel(t.level);
        clip.SetLimiter(t.limiter);
        const auto out = Written(clip, dir / "out.wav");
        const ReferenceFigures got = ReferenceOf({out});
        EXPECT_LE(got.truePeakDb, -1 + 0.05);
        EXPECT_NEAR(-16, got.integrated, 0.1);

        // Far from the click (beyond the look-ahead, hold, release and the
        // filter's reach): the plain level, within one step of the coding.
        const ReferenceSamples in = ReadForReference(dir / "in.wav");
        const ReferenceSamples written = ReadForReference(out);
        ASSERT_EQ(in.x.size(), written.x.size());
        const double lsb = c.tag == 3 ? 1e-6 : std::ldexp(1.0, -int(c.bits - 1));
        const size_t margin = kRate / 10;
        size_t far = 0;
        double worst = 0;
        for (size_t i = 0; i < in.x.size(); ++i) {
            const size_t frame = i / 2;
            if (frame + margin > kClick && frame < kClick + margin)
                continue;
            ++far;
            const double plainGain = in.x[i] * t.level / 1000.0;
            worst = std::max(worst, std::fabs(written.x[i] - plainGain) - (c.tag == 3 ? 1e-6 * std::fabs(plainGain) : 0));
        }
        EXPECT_GT(far, in.x.size() * 9 / 10);
        EXPECT_LE(worst, lsb) << worst / lsb << " steps";
    }
}

// A loud programme pushed to -7 LUFS: overs all through it, not one click.
// Each dip keeps its peak under the ceiling; the level, checked with the
// limiter at work, still reaches the target.
TEST(Limiter, DenseOversStayUnderTheCeiling)
{
    TempDir dir;
    WriteSignal(dir / "loud.wav", Noise(2, kRate, 10, FromDb(-20), 0.3, 79), 16);
    CWaveFile clip;
    Load(clip, dir / "loud.wav");
    CQuietProgress quiet;
    TargetLevel t;
    ASSERT_TRUE(CheckedLevelForTarget(clip, -7, -1, quiet, t, nullptr, ScanOptions(), true).Ok());
    ASSERT_NE(nullptr, t.limiter);
    EXPECT_GT(t.limiter->peaks.size(), 100u);
    clip.SetLevel(t.level);
    clip.SetLimiter(t.limiter);
    const ReferenceFigures got = ReferenceOf({Written(clip, dir / "out.wav")});
    EXPECT_LE(got.truePeakDb, -1 + 0.05);
    EXPECT_NEAR(-7, got.integrated, 0.1);
    EXPECT_NEAR(got.integrated, t.loudness, 0.01);
}

// Where the ceiling does not get in the way the limiter is not asked for:
// the level and the bytes are those without it.
TEST(Limiter, NoEffectUnderTheCeiling)
{
    TempDir dir;
    WriteSignal(dir / "calm.wav", Noise(2, kRate, 6, FromDb(-30), 0.6, 78), 16);
    CQuietProgress quiet;
    CWaveFile a, b;
    Load(a, dir / "calm.wav");
    Load(b, dir / "calm.wav");
    TargetLevel ta, tb;
    ASSERT_TRUE(CheckedLevelForTarget(a, -23, -1, quiet, ta).Ok());
    ASSERT_TRUE(CheckedLevelForTarget(b, -23, -1, quiet, tb, nullptr, ScanOptions(), true).Ok());
    ASSERT_EQ(LevelLimit::Target, tb.limit);
    EXPECT_EQ(nullptr, tb.limiter);
    EXPECT_EQ(ta.level, tb.level);
}

// The plan is of the region as written with its fades: moving them or a
// trim drops it; the level alone keeps it (its depth follows the level), and
// the clip's state (undo) carries it.
TEST(Limiter, TrimsAndFadesDropThePlan)
{
    TempDir dir;
    Write(dir / "in.wav", Clicky(), kCodings[1]);
    CWaveFile clip;
    Load(clip, dir / "in.wav");
    CQuietProgress quiet;
    TargetLevel t;
    ASSERT_TRUE(CheckedLevelForTarget(clip, -16, -1, quiet, t, nullptr, ScanOptions(), true).Ok());
    clip.SetLevel(t.level);
    clip.SetLimiter(t.limiter);
    const ClipState kept = clip.State();
    EXPECT_TRUE(clip.HasEdits());
    clip.SetLevel(t.level - 10);
    EXPECT_NE(nullptr, clip.Limiter());
    clip.SetFeedIn(1);
    EXPECT_EQ(nullptr, clip.Limiter());
    ASSERT_TRUE(clip.Restore(kept));
    EXPECT_NE(nullptr, clip.Limiter());
    clip.SetSkipIn(4 * 100);
    EXPECT_EQ(nullptr, clip.Limiter());
}

} // namespace
} // namespace kadrune::test
