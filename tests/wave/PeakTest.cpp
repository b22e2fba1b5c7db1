// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

struct PeakCase {
    const char* name;
    uint16_t bits;
    Bytes data;
    int32_t peak;
    int32_t level; // after Normalize from 1000
};

Bytes Silent8(size_t n) { return Bytes(n, 128); }

} // namespace

TEST(Peak, NormalizeSetsTheLevelFromThePeak)
{
    const PeakCase cases[] = {
        {"Loudest16384", 16, Samples16({0, 100, 16384, -200}), 16384, 2000},
        {"HasMinus32768", 16, Samples16({1, -32768, 5}), 32768, 1000},
        {"Loudest32767", 16, Samples16({32767, 0}), 32767, 1000},
        {"Byte0", 8, Bytes{128, 0, 200}, 128, 1000},
        {"Bytes1And255", 8, Bytes{1, 255, 128}, 127, 1007},
        {"Silent8", 8, Silent8(100), 0, 1000},
        {"Silent16", 16, Bytes(100, 0), 0, 1000},
    };
    TempDir dir;
    for (const PeakCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".wav");
        WavBuilder::Pcm(1, 8000, c.bits, c.data).Write(path);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string()));
        RecordingProgress progress;
        clip.Normalize(progress);
        EXPECT_EQ(c.peak, clip.Peak());
        EXPECT_EQ(c.level, clip.Level());
        EXPECT_EQ(path.string(), progress.text);
        EXPECT_EQ(1, progress.ends);
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));

        // Cached: no second scan, even with the file gone.
        std::filesystem::remove(path);
        RecordingProgress again;
        clip.SetLevel(1);
        clip.Normalize(again);
        EXPECT_EQ(0, again.begins);
        EXPECT_EQ(c.peak > 0 ? c.level : 1, clip.Level());
    }
}

TEST(Peak, ScansTheTrimmedRegionInBlocksAndReportsEachStart)
{
    TempDir dir;
    Bytes d(20000, 128);
    d[100] = 0;       // outside the region: ignored
    d[500 + 9000] = 28; // inside: magnitude 100
    WavBuilder::Pcm(1, 8000, 8, d).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    clip.SetSkipIn(500);
    clip.SetSkipOutAt(10500); // region of 10000 bytes
    RecordingProgress progress;
    EXPECT_EQ(100, clip.ScanPeak(progress));
    EXPECT_EQ(10000u, progress.total);
    EXPECT_EQ((std::vector<uint64_t>{0, 4096, 8192}), progress.steps);

    // A later trim keeps the old peak, so the level is the same.
    clip.Normalize(progress);
    int level = clip.Level();
    clip.SetSkipIn(0);
    clip.Normalize(progress);
    EXPECT_EQ(level, clip.Level());
    EXPECT_EQ(1280, level);
}

TEST(Peak, FailuresReturnMinusOneAndTryAgainNextTime)
{
    TempDir dir;
    WavBuilder::Pcm(1, 8000, 8, Bytes{0, 128}).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));

    RecordingProgress refusing;
    refusing.refuse = true;
    EXPECT_EQ(-1, clip.ScanPeak(refusing));
    EXPECT_EQ(-1, clip.Peak());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));

    CWaveFile gone;
    gone.Describe(WaveFormat{}, 0, (dir / "missing.wav").string());
    RecordingProgress progress;
    EXPECT_EQ(-1, gone.ScanPeak(progress));
    EXPECT_EQ(0, progress.begins);
    gone.Normalize(progress);
    EXPECT_EQ(1000, gone.Level());

    EXPECT_EQ(128, clip.ScanPeak(progress));
}

TEST(Peak, SilentWideDepthsAndEmptyRegionsPeakAtZero)
{
    TempDir dir;
    WavBuilder().Fmt(1, 1, 8000, 24000, 3, 24).Data(Bytes(300, 0)).Write(dir / "a.wav");
    WavBuilder::Pcm(1, 8000, 8, Bytes(10, 0)).Write(dir / "b.wav");
    CWaveFile deep, empty;
    ASSERT_TRUE(deep.SetFile((dir / "a.wav").string()));
    ASSERT_TRUE(empty.SetFile((dir / "b.wav").string()));
    empty.SetSkipIn(10);
    RecordingProgress progress;
    EXPECT_EQ(0, deep.ScanPeak(progress));
    EXPECT_EQ(0, empty.ScanPeak(progress));
    empty.Normalize(progress);
    EXPECT_EQ(1000, empty.Level());
}

TEST(Peak, APeakOfZeroIsCachedLikeAnyOther)
{
    // Silent regions of every depth alike; the second scan finds
    // the file gone and must not look for it.
    const std::pair<const char*, WavBuilder> cases[] = {
        {"Silent8", WavBuilder::Pcm(1, 8000, 8, Silent8(5000))},
        {"Silent16Stereo", WavBuilder::Pcm(2, 8000, 16, Bytes(9000 * 4, 0))},
        {"Silent24", WavBuilder().Fmt(1, 1, 8000, 24000, 3, 24).Data(Bytes(3000, 0))},
    };
    TempDir dir;
    for (const auto& [name, wav] : cases) {
        SCOPED_TRACE(name);
        auto path = dir / (std::string(name) + ".wav");
        wav.Write(path);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string()));
        RecordingProgress first;
        EXPECT_EQ(0, clip.ScanPeak(first));
        EXPECT_EQ(1, first.begins);

        std::filesystem::remove(path);
        RecordingProgress second;
        EXPECT_EQ(0, clip.ScanPeak(second));
        EXPECT_EQ(0, clip.Peak());
        EXPECT_EQ(0, second.begins);
        EXPECT_TRUE(clip.LastOpen().Ok()) << "no open was tried: " << clip.LastOpen().Reason();
    }
}

// Stopped inside the scan: no peak is kept, the level stays, the file is
// closed, and no block is read after the refused step. The loudest sample
// (228, 100 above the middle) sits in the last of three blocks.
TEST(Peak, ACancelledScanKeepsNoPeakAndLeavesTheLevel)
{
    TempDir dir;
    Bytes data = Silent8(3 * kPeakBlockSize);
    data.back() = 228;
    WavBuilder::Pcm(1, 8000, 8, data).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    clip.SetLevel(700);

    RecordingProgress stopping;
    stopping.cancelAt = 1;
    clip.Normalize(stopping);
    EXPECT_EQ(700, clip.Level());
    EXPECT_EQ(-1, clip.Peak());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    EXPECT_EQ(2u, stopping.steps.size());

    RecordingProgress progress;
    EXPECT_EQ(100, clip.ScanPeak(progress));
    clip.Normalize(progress);
    EXPECT_EQ(1280, clip.Level()); // 128 * 1000 / 100
}
