// SPDX-License-Identifier: MIT
// The peak scan over files of every depth, sized to end inside a frame, a
// block or a large read, against a reference worked out here from the rule:
// the largest magnitude of the whole frames of the region, integers in units
// of their valid bits, floats in 2^-31 of full scale rounded up (NaN and
// infinity left out); one progress step at the start of each 4096-byte block
// (whole frames).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

struct Layout {
    uint16_t tag; // 1 PCM, 3 float, 0xFFFE extensible PCM
    uint16_t channels;
    uint16_t container; // bytes
    uint16_t valid;     // bits
    bool isFloat() const { return tag == 3; }
    uint32_t frame() const { return uint32_t(channels) * container; }
};

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

Bytes FmtBody(const Layout& l)
{
    const uint32_t rate = 8000;
    Bytes b;
    Put16(b, l.tag);
    Put16(b, l.channels);
    Put32(b, rate);
    Put32(b, rate * l.frame());
    Put16(b, uint16_t(l.frame()));
    Put16(b, uint16_t(l.container * 8));
    if (l.tag == 0xFFFE) {
        Put16(b, 22);
        Put16(b, l.valid);
        Put32(b, 0); // no channel mask
        // KSDATAFORMAT_SUBTYPE_PCM
        const uint8_t guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        b.insert(b.end(), guid, guid + 16);
    } else if (l.tag == 3) {
        Put16(b, 0);
    }
    return b;
}

// One sample's magnitude, by the rule.
int64_t Magnitude(const Layout& l, const uint8_t* p)
{
    if (l.isFloat()) {
        double v;
        if (l.container == 4) {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
        } else {
            std::memcpy(&v, p, 8);
        }
        if (!std::isfinite(v))
            return 0;
        const double units = std::ceil(std::fabs(v) * 2147483648.0);
        return units >= 9.2e18 ? INT64_MAX : int64_t(units);
    }
    if (l.container == 1)
        return std::abs(int(p[0]) - 128);
    int64_t u = 0;
    for (int b = 0; b < l.container; ++b)
        u |= int64_t(p[b]) << (8 * b);
    const int bits = 8 * l.container;
    if (u & (int64_t(1) << (bits - 1)))
        u -= int64_t(1) << bits;
    // The padding below the valid bits is not part of the value.
    const int64_t s = u >> (bits - l.valid);
    return s < 0 ? -s : s;
}

int64_t ReferencePeak(const Layout& l, const Bytes& data, uint64_t from, uint64_t to)
{
    int64_t peak = 0;
    for (uint64_t at = from; at + l.frame() <= to; at += l.frame())
        for (uint32_t c = 0; c < l.channels; ++c)
            peak = std::max(peak, Magnitude(l, data.data() + at + c * l.container));
    return peak;
}

// Samples well below full scale, with the format's own oddities here and
// there (NaN and infinity for floats).
Bytes RandomData(const Layout& l, size_t bytes, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes d(bytes);
    const size_t samples = bytes / l.container;
    for (size_t i = 0; i < samples; ++i) {
        uint8_t* p = d.data() + i * l.container;
        if (l.isFloat()) {
            double v = std::uniform_real_distribution<double>(-0.3, 0.3)(rng);
            if (i % 9973 == 5)
                v = i % 2 ? NAN : -INFINITY;
            if (l.container == 4) {
                float f = float(v);
                std::memcpy(p, &f, 4);
            } else {
                std::memcpy(p, &v, 8);
            }
        } else {
            // A quarter of full scale, every bit of the container random
            // below that (padding bits included).
            const uint32_t r = rng();
            for (int b = 0; b < l.container; ++b)
                p[b] = uint8_t(r >> (8 * b));
            if (l.container == 1)
                p[0] = uint8_t(96 + (r & 63));
            else
                p[l.container - 1] = uint8_t(int8_t(p[l.container - 1]) >> 2);
        }
    }
    for (size_t i = samples * l.container; i < bytes; ++i)
        d[i] = uint8_t(rng());
    return d;
}

// The loudest value the format holds, as bytes: the most negative integer,
// or -1.5 for floats.
void PutLoudest(const Layout& l, uint8_t* p, bool negative)
{
    if (l.isFloat()) {
        const double v = negative ? -1.5 : 1.25;
        if (l.container == 4) {
            float f = float(v);
            std::memcpy(p, &f, 4);
        } else {
            std::memcpy(p, &v, 8);
        }
        return;
    }
    if (l.container == 1) {
        p[0] = negative ? 0 : 255;
        return;
    }
    std::memset(p, negative ? 0 : 0xFF, l.container);
    p[l.container - 1] = negative ? 0x80 : 0x7F;
}

struct ScanCase {
    const char* name;
    Layout layout;
    size_t frames;
    size_t extra;      // bytes of a last, partial frame
    size_t skipIn;     // frames
    size_t skipOut;    // frames
    int64_t loudestAt; // a byte offset in the region (rounded down to a frame), -1 none
};

} // namespace

TEST(PeakScan, MatchesTheRuleOnOddSizesTrimsAndEveryDepth)
{
    constexpr size_t kMiB = 1 << 20;
    const Layout u8{1, 1, 1, 8}, s16{1, 2, 2, 16}, s16mono{1, 1, 2, 16}, s16x3{1, 3, 2, 16};
    const Layout s24{1, 2, 3, 24}, s32{1, 1, 4, 32}, v20{0xFFFE, 1, 3, 20}, f32{3, 2, 4, 32},
        f64{3, 1, 8, 64};
    const ScanCase cases[] = {
        {"8-bit, past two reads, trimmed", u8, 2 * kMiB + 12345, 0, 777, 4099, int64_t(kMiB) + 1},
        {"16-bit stereo, a read and a bit, odd size", s16, kMiB / 4 + 1001, 3, 1, 5, int64_t(kMiB)},
        {"16-bit mono, exactly one read", s16mono, kMiB / 2, 0, 0, 0, int64_t(kMiB) - 2},
        {"16-bit mono, under one block", s16mono, 1000, 1, 10, 0, 100},
        {"16-bit mono, the loudest last", s16mono, kMiB / 2 + 7, 0, 0, 0, int64_t(kMiB) + 12},
        {"16-bit, three channels", s16x3, 400000, 5, 3, 2, 2 * int64_t(kMiB) - 6},
        {"24-bit stereo, 4092-byte blocks", s24, 200000, 5, 17, 23, int64_t(kMiB) - 3},
        {"32-bit, trimmed", s32, 300000, 3, 1000, 1000, 4096 * 3},
        {"20 in 24", v20, 100000, 2, 0, 1, -1},
        {"float stereo", f32, 150000, 7, 5, 5, int64_t(kMiB) + 8},
        {"double", f64, 140000, 0, 0, 3, 4096},
    };
    TempDir dir;
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout& l = c.layout;
        const uint32_t frame = l.frame();
        Bytes data = RandomData(l, c.frames * frame + c.extra, uint32_t(c.frames));
        const uint64_t from = c.skipIn * frame;
        const uint64_t to = data.size() - c.extra - c.skipOut * frame;
        // Without a trim at the end the partial frame is in the region.
        const uint64_t end = c.skipOut ? to : data.size();
        // Outside the region the loudest values stand in both trims.
        if (c.skipIn)
            PutLoudest(l, data.data(), true);
        if (c.skipOut)
            PutLoudest(l, data.data() + to, true);
        if (c.loudestAt >= 0 && from + uint64_t(c.loudestAt) + frame <= to)
            PutLoudest(l, data.data() + from + uint64_t(c.loudestAt) / frame * frame + frame - l.container,
                       c.loudestAt % 2 == 0);
        const auto path = dir / "scan.wav";
        WavBuilder().Chunk("fmt ", FmtBody(l)).Data(data).Write(path);

        CWaveFile clip;
        ASSERT_EQ(1, clip.SetFile(path.string())) << clip.LastOpen().reason;
        clip.SetSkipIn(from);
        clip.SetSkipOutAt(end);
        // The trim at the end counts whole frames back from the data's end,
        // which may leave a part of a frame in the region.
        const uint64_t regionEnd = from + clip.RegionLength();
        ASSERT_LE(end, regionEnd);
        ASSERT_LT(regionEnd, end + frame);
        RecordingProgress progress;
        const int64_t expected = ReferencePeak(l, data, from, regionEnd);
        EXPECT_EQ(expected, clip.ScanPeak(progress));
        EXPECT_EQ(expected, clip.m_nPeak);

        // A step at the start of every block of whole frames.
        const uint64_t block = 4096 / frame * frame;
        std::vector<uint64_t> steps;
        for (uint64_t pos = 0; pos < clip.RegionLength(); pos += block)
            steps.push_back(pos);
        EXPECT_EQ(clip.RegionLength(), progress.total);
        EXPECT_EQ(steps, progress.steps);
        EXPECT_FALSE(clip.m_hmmio);
    }
}

TEST(PeakScan, AStepThatSaysStopLeavesThePeakUnmeasured)
{
    const Layout s16{1, 2, 2, 16};
    TempDir dir;
    const auto path = dir / "long.wav";
    Bytes data = RandomData(s16, 3 << 20, 7);
    WavBuilder().Chunk("fmt ", FmtBody(s16)).Data(data).Write(path);
    CWaveFile clip;
    ASSERT_EQ(1, clip.SetFile(path.string()));
    for (int64_t stopAt : {0, 255, 256, 700}) {
        SCOPED_TRACE(stopAt);
        RecordingProgress stopping;
        stopping.cancelAt = stopAt;
        EXPECT_EQ(-1, clip.ScanPeak(stopping));
        EXPECT_EQ(-1, clip.m_nPeak);
        // The step that said stop was the last.
        EXPECT_EQ(size_t(stopAt + 1), stopping.steps.size());
        EXPECT_FALSE(clip.m_hmmio);
        clip.Normalize(stopping);
        EXPECT_EQ(1000, clip.m_nLevel);
    }
    RecordingProgress progress;
    EXPECT_EQ(ReferencePeak(s16, data, 0, data.size()), clip.ScanPeak(progress));
}
