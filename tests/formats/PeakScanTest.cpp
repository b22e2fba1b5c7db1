// SPDX-License-Identifier: MIT
// The peak scan over files of every coding, sized to end inside a frame, a
// block or a large read, against a reference worked out here from the rule:
// the largest magnitude of the whole frames of the region, integers in units
// of their valid bits, floats in 2^-31 of full scale rounded up (NaN and
// infinity left out); one progress step at the start of each 4096-byte block
// of whole frames.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FormatFixtures.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

Coding CodingNamed(const std::string& name)
{
    for (const Coding& c : AllCodings())
        if (name == c.name)
            return c;
    ADD_FAILURE() << "no coding " << name;
    return AllCodings()[0];
}

uint32_t FrameBytes(const Coding& c)
{
    return uint32_t(c.channels) * c.container;
}

int64_t Magnitude(const Coding& c, const uint8_t* p)
{
    const double v = Decode(c, p);
    if (!c.isFloat)
        return int64_t(std::fabs(v));
    if (!std::isfinite(v))
        return 0;
    const double units = std::ceil(std::fabs(v) * 2147483648.0);
    return units >= 9.2e18 ? INT64_MAX : int64_t(units);
}

int64_t ReferencePeak(const Coding& c, const Bytes& data, uint64_t from, uint64_t to)
{
    int64_t peak = 0;
    for (uint64_t at = from; at + FrameBytes(c) <= to; at += FrameBytes(c))
        for (uint32_t s = 0; s < c.channels; ++s)
            peak = std::max(peak, Magnitude(c, data.data() + at + s * c.container));
    return peak;
}

// Samples within a quarter of full scale (floats: within 0.3, with NaN and
// infinity here and there), and random bytes after the last whole sample.
Bytes QuietData(const Coding& c, size_t bytes, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes d(bytes);
    const size_t samples = bytes / c.container;
    for (size_t i = 0; i < samples; ++i) {
        double v;
        if (c.isFloat) {
            v = std::uniform_real_distribution<double>(-0.3, 0.3)(rng);
            if (i % 9973 == 5)
                v = i % 2 ? NAN : -INFINITY;
        } else {
            const int64_t quarter = int64_t(1) << (c.valid - 3);
            v = double(std::uniform_int_distribution<int64_t>(-quarter, quarter)(rng));
        }
        Encode(c, v, d.data() + i * c.container);
    }
    for (size_t i = samples * c.container; i < bytes; ++i)
        d[i] = uint8_t(rng());
    return d;
}

// The loudest value of the coding: the most negative integer or -1.5, or
// the most positive integer or 1.25.
void PutLoudest(const Coding& c, uint8_t* p, bool negative)
{
    const double hi = c.isFloat ? 1.25 : double((int64_t(1) << (c.valid - 1)) - 1);
    const double lo = c.isFloat ? -1.5 : -double(int64_t(1) << (c.valid - 1));
    Encode(c, negative ? lo : hi, p);
}

struct ScanCase {
    const char* name;
    const char* coding;
    size_t frames;
    size_t extra;      // bytes of a last, partial frame
    size_t skipIn;     // frames
    size_t skipOut;    // frames
    int64_t loudestAt; // a byte offset in the region (its frame's last sample), -1 none
};

constexpr int64_t kMiB = 1 << 20;

} // namespace

TEST(PeakScan, MatchesTheRuleOnOddSizesTrimsAndEveryDepth)
{
    const ScanCase cases[] = {
        {"8-bit, past two reads, trimmed", "pcm8", 2 * kMiB + 12345, 0, 777, 4099, kMiB + 1},
        {"16-bit stereo, a read and a bit, odd size", "pcm16", kMiB / 4 + 1001, 3, 1, 5, kMiB},
        {"16-bit stereo, exactly one read", "pcm16", kMiB / 4, 0, 0, 0, kMiB - 4},
        {"16-bit stereo, under one block", "pcm16", 1000, 1, 10, 0, 100},
        {"16-bit stereo, the loudest last", "pcm16", kMiB / 4 + 7, 0, 0, 0, kMiB + 24},
        {"16 in EXTENSIBLE", "ext16", 300000, 1, 3, 2, 2 * kMiB - 8},
        {"12 in 16", "ext12in16", 600000, 1, 0, 9, kMiB + 2},
        {"24-bit stereo, 4092-byte blocks", "pcm24", 200000, 5, 17, 23, kMiB - 3},
        {"24 in 32", "ext24in32", 140000, 3, 2, 0, kMiB + 16},
        {"32-bit, trimmed", "pcm32", 300000, 3, 1000, 1000, 4096 * 3},
        {"20 in 24", "pcm20in24", 100000, 2, 0, 1, -1},
        {"float stereo", "float32", 150000, 7, 5, 5, kMiB + 8},
        {"float, 6 channels", "extFloat32", 50000, 0, 1, 1, kMiB / 2},
        {"double", "float64", 140000, 0, 0, 3, 4096},
        {"32 channels of 24 bits", "ext32ch", 12000, 50, 1, 1, kMiB / 2},
    };
    TempDir dir;
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Coding coding = CodingNamed(c.coding);
        const uint32_t frame = FrameBytes(coding);
        Bytes data = QuietData(coding, c.frames * frame + c.extra, uint32_t(c.frames));
        const uint64_t from = c.skipIn * frame;
        const uint64_t to = data.size() - c.extra - c.skipOut * frame;
        // Without a trim at the end the region ends at the last whole frame:
        // a part frame is no sample.
        const uint64_t end = c.skipOut ? to : data.size() / frame * frame;
        // The loudest values stand in both trims, outside the region.
        if (c.skipIn)
            PutLoudest(coding, data.data(), true);
        if (c.skipOut)
            PutLoudest(coding, data.data() + to, true);
        if (c.loudestAt >= 0 && from + uint64_t(c.loudestAt) + frame <= to)
            PutLoudest(coding,
                       data.data() + from + uint64_t(c.loudestAt) / frame * frame + frame - coding.container,
                       c.loudestAt % 2 == 0);
        const auto path = dir / "scan.wav";
        WriteAll(path, WaveFile(coding, 8000, data, coding.isFloat));

        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string())) << clip.LastOpen().Reason();
        clip.SetSkipIn(from);
        clip.SetSkipOutAt(end);
        // The trim at the end counts whole frames back from the last whole
        // frame, so the region holds whole frames only.
        const uint64_t regionEnd = from + clip.RegionLength();
        ASSERT_EQ(end, regionEnd);
        RecordingProgress progress;
        const int64_t expected = ReferencePeak(coding, data, from, regionEnd);
        EXPECT_EQ(expected, clip.ScanPeak(progress));
        EXPECT_EQ(expected, clip.Peak());

        const uint64_t block = 4096 / frame * frame;
        std::vector<uint64_t> steps;
        for (uint64_t pos = 0; pos < clip.RegionLength(); pos += block)
            steps.push_back(pos);
        EXPECT_EQ(clip.RegionLength(), progress.total);
        EXPECT_EQ(steps, progress.steps);
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    }
}

TEST(PeakScan, AStepThatSaysStopLeavesThePeakUnmeasured)
{
    const Coding pcm16 = CodingNamed("pcm16");
    TempDir dir;
    const auto path = dir / "long.wav";
    const Bytes data = QuietData(pcm16, 3 * kMiB, 7);
    WriteAll(path, WaveFile(pcm16, 8000, data, false));
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile(path.string()));
    // Within the first read, at its last block, at the second's first, later.
    for (int64_t stopAt : {0, 255, 256, 700}) {
        SCOPED_TRACE(stopAt);
        RecordingProgress stopping;
        stopping.cancelAt = stopAt;
        EXPECT_EQ(-1, clip.ScanPeak(stopping));
        EXPECT_EQ(-1, clip.Peak());
        // The step that said stop was the last.
        EXPECT_EQ(size_t(stopAt + 1), stopping.steps.size());
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
        clip.Normalize(stopping);
        EXPECT_EQ(1000, clip.Level());
    }
    RecordingProgress progress;
    EXPECT_EQ(ReferencePeak(pcm16, data, 0, data.size()), clip.ScanPeak(progress));
}
