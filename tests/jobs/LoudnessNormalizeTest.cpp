// SPDX-License-Identifier: MIT
// Normalizing to a loudness target, measured again after the level has been
// rendered by the envelope; album mode keeps the files' differences.
#include <gtest/gtest.h>

#include "jobs/Jobs.h"
#include "jobs/JobTestSupport.h"
#include "jobs/Loudness.h"
#include "jobs/LoudnessSignals.h"

namespace kadrune::test {
namespace {

// Low-passed noise at about -30 dBFS RMS with one click at -6 dBFS: high
// targets meet the true-peak ceiling, low ones do not.
Signal Programme(uint32_t seed, double rms)
{
    Signal s = Noise(2, 44100, 20, rms, 0.6, seed);
    s.x[2 * 44100 * 5] = FromDb(-6);
    return s;
}

LoudnessInfo MeasureFile(const std::filesystem::path& path)
{
    CWaveFile clip;
    EXPECT_TRUE(clip.SetFile(path.string()));
    CQuietProgress quiet;
    EXPECT_TRUE(MeasureLoudness(clip, quiet).Ok());
    return clip.Loudness();
}

// Exports the clip's region with its level and returns the export measured.
LoudnessInfo Rendered(CWaveFile& clip, const std::filesystem::path& out)
{
    CQuietProgress quiet;
    EXPECT_EQ(Status::Ok,
              RunExport(clip, clip.SkipIn(), clip.DataSize() - clip.SkipOut(), out.string(), quiet)
                  .status);
    return MeasureFile(out);
}

TEST(LoudnessNormalize, MeasuredAgainWithinATenthUnlessTheCeilingWon)
{
    TempDir dir;
    WriteSignal(dir / "in.wav", Programme(3, FromDb(-30)), 16);
    int targets = 0, ceilings = 0;
    for (double target : {-30.0, -23.0, -16.0, -14.0}) {
        CWaveFile clip;
        Load(clip, dir / "in.wav");
        clip.SetSkipIn(44100 * 4); // a trimmed region, as the list would have it
        CQuietProgress quiet;
        ASSERT_TRUE(MeasureLoudness(clip, quiet).Ok());
        const TargetLevel t = LevelForTarget(clip.Loudness(), target, -1.0);
        clip.SetLevel(t.level);
        const LoudnessInfo after = Rendered(clip, dir / "out.wav");
        if (t.limit == LevelLimit::Target) {
            ++targets;
            EXPECT_NEAR(target, after.integrated, 0.1) << target;
        } else {
            ASSERT_EQ(LevelLimit::Ceiling, t.limit);
            ++ceilings;
            EXPECT_LE(AmplitudeDb(after.truePeak), -1.0 + 0.01) << target;
            EXPECT_GT(AmplitudeDb(after.truePeak), -1.0 - 0.1) << target;
            EXPECT_LT(after.integrated, target) << target;
        }
        // What the level predicts is what the rendered file measures.
        EXPECT_NEAR(t.loudness, after.integrated, 0.05) << target;
    }
    EXPECT_GT(targets, 0);
    EXPECT_GT(ceilings, 0);
}

TEST(LoudnessNormalize, AlbumKeepsTheFilesDifferences)
{
    TempDir dir;
    WriteSignal(dir / "a.wav", Programme(4, FromDb(-24)), 16);
    WriteSignal(dir / "b.wav", Programme(5, FromDb(-33)), 16);
    const double before = MeasureFile(dir / "a.wav").integrated - MeasureFile(dir / "b.wav").integrated;
    ASSERT_GT(before, 5.0);

    CWaveFile a, b;
    Load(a, dir / "a.wav");
    Load(b, dir / "b.wav");
    CQuietProgress quiet;
    TargetLevel album;
    ASSERT_TRUE(AlbumLevelForTarget({&a, &b}, -23.0, -1.0, quiet, album).Ok());
    ASSERT_EQ(LevelLimit::Target, album.limit);
    EXPECT_TRUE(a.Loudness().valid && b.Loudness().valid);
    a.SetLevel(album.level);
    b.SetLevel(album.level);
    const LoudnessInfo ra = Rendered(a, dir / "ra.wav");
    const LoudnessInfo rb = Rendered(b, dir / "rb.wav");
    EXPECT_NEAR(before, ra.integrated - rb.integrated, 0.05);
    // Each alone would be normalized apart; together they reach the target.
    EXPECT_GT(ra.integrated, -23.0);
    EXPECT_LT(rb.integrated, -23.0);
    CWaveFile ca, cb;
    Load(ca, dir / "ra.wav");
    Load(cb, dir / "rb.wav");
    TargetLevel again;
    ASSERT_TRUE(AlbumLevelForTarget({&ca, &cb}, -23.0, -1.0, quiet, again).Ok());
    EXPECT_NEAR(1000, again.level, 12); // within 0.1 dB of the target
}

// The level for a target is worked out from the region as it is written,
// fades included: the file written measures the target whatever its fades.
TEST(LoudnessNormalize, TargetMeasuredAfterFades)
{
    TempDir dir;
    // Six seconds of noise near -26 LUFS, peaks far below full scale at -16.
    WriteSignal(dir / "n.wav", Noise(2, 44100, 6, FromDb(-26), 0.6, 9), 16);
    struct Case {
        const char* name;
        int32_t fadeIn, fadeOut; // seconds
        bool smooth;
        bool album;
    } cases[] = {
        {"NoFades", 0, 0, false, false},
        {"FadeIn", 2, 0, false, false},
        {"FadeOut", 0, 2, false, false},
        {"Both", 2, 2, false, false},
        {"BothSmooth", 2, 2, true, false},
        {"LongerThanHalf", 4, 4, true, false},
        {"AlbumOfTwoAlike", 2, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile clip, twin;
        Load(clip, dir / "n.wav");
        Load(twin, dir / "n.wav");
        for (CWaveFile* k : {&clip, &twin}) {
            k->SetFeedIn(c.fadeIn);
            k->SetFeedOut(c.fadeOut);
            k->SetSmoothFades(c.smooth);
            k->SetLevel(700); // a pending level is replaced, not added to
        }
        CQuietProgress quiet;
        TargetLevel t;
        if (c.album) {
            ASSERT_TRUE(AlbumLevelForTarget({&clip, &twin}, -16.0, 3.0, quiet, t).Ok());
        } else {
            LoudnessInfo written;
            ASSERT_TRUE(MeasureAfterFades(clip, quiet, written).Ok());
            t = LevelForTarget(written, -16.0, 3.0);
        }
        ASSERT_EQ(LevelLimit::Target, t.limit);
        clip.SetLevel(t.level);
        EXPECT_NEAR(-16.0, Rendered(clip, dir / "out.wav").integrated, 0.1);
    }
}

// The album's one level keeps every clip's true peak under the ceiling: the
// highest peak of all counts, wherever it is in the list.
TEST(LoudnessNormalize, AlbumCeilingTakesTheHighestPeak)
{
    TempDir dir;
    Signal peaky = Noise(2, 44100, 8, FromDb(-30), 0.6, 21);
    peaky.x[2 * 44100 * 3] = FromDb(-3);
    WriteSignal(dir / "peaky.wav", peaky, 16);
    WriteSignal(dir / "calm.wav", Noise(2, 44100, 8, FromDb(-30), 0.6, 22), 16);
    for (bool peakyFirst : {true, false}) {
        SCOPED_TRACE(peakyFirst ? "peaky first" : "peaky last");
        CWaveFile p, q;
        Load(p, dir / "peaky.wav");
        Load(q, dir / "calm.wav");
        CQuietProgress quiet;
        TargetLevel album;
        const std::vector<CWaveFile*> order = peakyFirst ? std::vector<CWaveFile*>{&p, &q}
                                                         : std::vector<CWaveFile*>{&q, &p};
        ASSERT_TRUE(AlbumLevelForTarget(order, -10.0, -1.0, quiet, album).Ok());
        ASSERT_EQ(LevelLimit::Ceiling, album.limit);
        p.SetLevel(album.level);
        const LoudnessInfo rendered = Rendered(p, dir / "rp.wav");
        EXPECT_LE(AmplitudeDb(rendered.truePeak), -1.0 + 0.05);
        // The ceiling, not the quieter clip's room, set the level: within
        // 0.2 dB of it.
        EXPECT_GT(AmplitudeDb(rendered.truePeak), -1.0 - 0.2);
    }
}

} // namespace
} // namespace kadrune::test
