// SPDX-License-Identifier: MIT
// The level for a loudness target, checked on the region as written: the
// files the jobs write, measured by libebur128, reach the target within the
// checked tolerance whatever their fades, gates and coding, for a row and for
// an album; the CLI's album gets the same.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/Edits.h"
#include "cli/LoudnessCommand.h"
#include "jobs/Jobs.h"
#include "jobs/JobTestSupport.h"
#include "jobs/Loudness.h"
#include "jobs/LoudnessReference.h"
#include "jobs/LoudnessSignals.h"

namespace kadrune::test {
namespace {

// Written as a job writes it: the region, the level and the fades.
std::filesystem::path Written(CWaveFile& clip, const std::filesystem::path& out)
{
    CQuietProgress quiet;
    EXPECT_EQ(Status::Ok,
              RunExport(clip, clip.SkipIn(), clip.DataSize() - clip.SkipOut(), out.string(), quiet).status);
    return out;
}

// The nearest a level in thousandths can come: half a step of it, in dB.
double Resolution(int32_t level)
{
    return std::max(0.01, 20 * std::log10((level + 0.5) / level));
}

// 10 s at -63 dBFS, then 10 s at -71: the quiet half sits under the -70 LUFS
// gate in the source and counts once the gain lifts it, so a level worked
// out in one pass leaves the file 2.3 LU short of the target.
TEST(LoudnessTarget, QuietHalfUnderTheGateCountsOnceLifted)
{
    TempDir dir;
    const Signal s = Tone(2, 48000, 1000, {{10, {-63}}, {10, {-71}}});
    for (const Coding& c : {kCodings[1], kCodings[2], kCodings[4]}) {
        SCOPED_TRACE(c.name);
        Write(dir / "in.wav", s, c);
        CWaveFile clip;
        Load(clip, dir / "in.wav");
        CQuietProgress quiet;
        // The fixture shows the fault: one pass misses by far.
        ASSERT_TRUE(MeasureLoudness(clip, quiet).Ok());
        clip.SetLevel(LevelForTarget(clip.Loudness(), -16, -1).level);
        EXPECT_LT(ReferenceOf({Written(clip, dir / "once.wav")}).integrated, -17.5);

        TargetLevel t;
        ASSERT_TRUE(CheckedLevelForTarget(clip, -16, -1, quiet, t).Ok());
        ASSERT_EQ(LevelLimit::Target, t.limit);
        clip.SetLevel(t.level);
        const ReferenceFigures got = ReferenceOf({Written(clip, dir / "out.wav")});
        EXPECT_NEAR(-16, got.integrated, 0.01 + 0.002);
        // What the level promises is what the file measures.
        EXPECT_NEAR(got.integrated, t.loudness, 0.002);
        EXPECT_LE(got.truePeakDb, -1 + 0.05);
    }
}

// Every coding, fades (stepped and smooth), gates at work: the written file
// measures the target within 0.01 LU, or within what the level's thousandths
// allow where the level is small (8-bit: no next level comes nearer); or the
// ceiling wins with the true peak at it.
TEST(LoudnessTarget, EveryCodingReachesTheTargetAsWritten)
{
    TempDir dir;
    Signal s = Noise(2, 44100, 12, 0.05, 0.5, 31);
    for (size_t i = 2 * 44100 * 8; i < 2 * 44100 * 10; ++i)
        s.x[i] *= 0.01; // two seconds near -70 LUFS
    struct Case {
        double target, ceiling;
        int32_t fadeIn, fadeOut;
        bool smooth;
    } cases[] = {{-16, -1, 3, 4, false}, {-23, -1, 2, 0, true}, {-40, -1, 0, 5, false}, {-9, -1, 3, 3, true}};
    for (const Coding& c : kCodings) {
        Write(dir / "in.wav", s, c);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(k.target));
            CWaveFile clip;
            Load(clip, dir / "in.wav");
            clip.SetSkipIn(44100u * 2 * c.bits / 8 / 2); // half a second off
            clip.SetFeedIn(k.fadeIn);
            clip.SetFeedOut(k.fadeOut);
            clip.SetSmoothFades(k.smooth);
            CQuietProgress quiet;
            TargetLevel t;
            ASSERT_TRUE(CheckedLevelForTarget(clip, k.target, k.ceiling, quiet, t).Ok());
            clip.SetLevel(t.level);
            const ReferenceFigures got = ReferenceOf({Written(clip, dir / "out.wav")});
            EXPECT_LE(got.truePeakDb, k.ceiling + 0.05);
            if (t.limit == LevelLimit::Target) {
                const double miss = std::fabs(k.target - got.integrated);
                if (c.bits > 8) {
                    EXPECT_NEAR(k.target, got.integrated, Resolution(t.level) + 0.002) << t.level;
                } else if (miss > 0.01) {
                    // 8-bit samples step coarsely with the level: no level
                    // next to the one found comes nearer.
                    for (int32_t next : {t.level - 1, t.level + 1}) {
                        clip.SetLevel(next);
                        const double there = ReferenceOf({Written(clip, dir / "next.wav")}).integrated;
                        EXPECT_GE(std::fabs(k.target - there), miss - 0.002) << next;
                    }
                }
            } else {
                ASSERT_EQ(LevelLimit::Ceiling, t.limit);
                EXPECT_LT(got.integrated, k.target);
                EXPECT_GT(got.truePeakDb, k.ceiling - 0.1);
            }
            EXPECT_NEAR(got.integrated, t.loudness, 0.003);
        }
    }
}

struct AlbumCase {
    const char* name;
    std::vector<Signal> files;
    int32_t fadeIn, fadeOut;
    bool smooth;
};

std::vector<AlbumCase> AlbumCases()
{
    std::vector<AlbumCase> out;
    out.push_back({"two 20-s sines, 10-s fades",
                   {Tone(2, 44100, 440, {{20, {-20}}}), Tone(2, 44100, 660, {{20, {-26}}})}, 10, 10, false});
    std::vector<Signal> four;
    for (uint32_t k = 0; k < 4; ++k)
        four.push_back(Noise(2, 44100, 14 + 3 * k, 0.03 * (k + 1), 0.6, 40 + k));
    out.push_back({"four programmes, 3-s and 4-s fades", four, 3, 4, false});
    out.push_back({"four programmes, smooth fades", four, 4, 3, true});
    return out;
}

// The album's one level, as written with every file's fades: the files
// together measure the target (libebur128's loudness of several states).
TEST(LoudnessTarget, AlbumWithFadesReachesTheTarget)
{
    TempDir dir;
    for (const AlbumCase& c : AlbumCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CWaveFile>> clips;
        std::vector<CWaveFile*> raw;
        for (size_t i = 0; i < c.files.size(); ++i) {
            const auto path = dir / ("in" + std::to_string(i) + ".wav");
            WriteSignal(path, c.files[i], 16);
            clips.push_back(std::make_unique<CWaveFile>());
            Load(*clips.back(), path);
            clips.back()->SetFeedIn(c.fadeIn);
            clips.back()->SetFeedOut(c.fadeOut);
            clips.back()->SetSmoothFades(c.smooth);
            raw.push_back(clips.back().get());
        }
        CQuietProgress quiet;
        TargetLevel album;
        ASSERT_TRUE(AlbumLevelForTarget(raw, -16, -1, quiet, album).Ok());
        ASSERT_EQ(LevelLimit::Target, album.limit);
        std::vector<std::filesystem::path> written;
        for (size_t i = 0; i < raw.size(); ++i) {
            raw[i]->SetLevel(album.level);
            written.push_back(Written(*raw[i], dir / ("out" + std::to_string(i) + ".wav")));
        }
        const ReferenceFigures got = ReferenceOf(written);
        EXPECT_NEAR(-16, got.integrated, Resolution(album.level) + 0.002);
        EXPECT_NEAR(got.integrated, album.loudness, 0.003);
    }
}

// The CLI's --album: the edits' fades count, so the files save writes with
// the level it resolves measure the target together.
TEST(LoudnessTarget, CliAlbumCountsTheFades)
{
    TempDir dir;
    const AlbumCase c = AlbumCases()[0];
    std::vector<std::string> files;
    for (size_t i = 0; i < c.files.size(); ++i) {
        files.push_back((dir / ("in" + std::to_string(i) + ".wav")).string());
        WriteSignal(files.back(), c.files[i], 16);
    }
    cli::Edits edits;
    std::string error;
    for (auto [name, value] : {std::pair{"normalize-lufs", "-16"}, {"fade-in", "10"}, {"fade-out", "10"}})
        ASSERT_EQ(cli::OptionResult::Taken, cli::SetEdit(name, value, edits, &error)) << error;
    ASSERT_EQ(cli::OptionResult::Taken, cli::SetEdit("album", nullptr, edits, &error)) << error;
    CQuietProgress quiet;
    cli::Edits resolved;
    ASSERT_TRUE(cli::ResolveAlbum(files, edits, quiet, resolved));
    ASSERT_TRUE(resolved.level.has_value());
    std::vector<std::filesystem::path> written;
    for (size_t i = 0; i < files.size(); ++i) {
        CWaveFile clip;
        Load(clip, files[i]);
        ASSERT_TRUE(cli::ApplyEdits(clip, resolved, quiet));
        written.push_back(Written(clip, dir / ("out" + std::to_string(i) + ".wav")));
    }
    EXPECT_NEAR(-16, ReferenceOf(written).integrated, Resolution(*resolved.level) + 0.002);
}

} // namespace
} // namespace kadrune::test
