// SPDX-License-Identifier: MIT
// Smooth fades: the gain ramps frame by frame over the fade lengths, from
// silence at a fade-in's first frame to the level at its last, and from the
// level at a fade-out's first frame to silence at the region's last frame.
// Play, save, export and join all render it; off, the block staircase stays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FormatFixtures.h"
#include "jobs/Jobs.h"
#include "platform/ScriptedWaveOut.h"
#include "support/Reference.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

namespace kadrune::test {
namespace {

constexpr uint32_t kRate = 8000;

// The rule per frame, written here from its definition: for frame f of a
// region of R frames, with fades of Fi and Fo frames, the gain starts at the
// level; inside the fade-in it is multiplied by f / (Fi - 1), inside the
// fade-out (f >= R - Fo) by (R - 1 - f) / (Fo - 1) (a one-frame fade divides
// by 1), each product truncated toward zero for integer samples and kept
// exact, in double, for float ones.
struct SmoothGain {
    int64_t whole;
    double exact;
};

SmoothGain RefSmoothGain(int64_t level, int64_t fi, int64_t fo, int64_t r, int64_t f)
{
    SmoothGain g{level, double(level)};
    if (fi > 0 && f < fi) {
        const int64_t d = std::max<int64_t>(fi - 1, 1);
        g.whole = g.whole * f / d;
        g.exact = g.exact * double(f) / double(d);
    }
    if (fo > 0 && f >= r - fo) {
        const int64_t d = std::max<int64_t>(fo - 1, 1);
        g.whole = g.whole * (r - 1 - f) / d;
        g.exact = g.exact * double(r - 1 - f) / double(d);
    }
    return g;
}

// The region rendered by the rule above; a trailing partial frame stays.
Bytes RefSmooth(const Coding& c, const Bytes& region, int64_t level, int fadeIn, int fadeOut)
{
    const size_t align = size_t(c.channels) * c.container;
    const int64_t frames = int64_t(region.size() / align);
    Bytes out = region;
    for (int64_t f = 0; f < frames; ++f) {
        const SmoothGain g =
            RefSmoothGain(level, int64_t(fadeIn) * kRate, int64_t(fadeOut) * kRate, frames, f);
        if (c.isFloat ? g.exact == 1000.0 : g.whole == 1000)
            continue;
        for (size_t s = 0; s < c.channels; ++s) {
            const size_t at = size_t(f) * align + s * c.container;
            const double v = Decode(c, region.data() + at);
            double scaled;
            if (!c.isFloat)
                scaled = Scale(c, v, g.whole);
            else if (!std::isfinite(v))
                scaled = v;
            else
                scaled = v * g.exact / 1000.0;
            Encode(c, scaled, out.data() + at);
        }
    }
    return out;
}

// Codings with one and two channels of each kind.
std::vector<Coding> Codings()
{
    return {
        {"pcm8mono", 1, 1, 1, 1, 8, false, 16, "8"},
        {"pcm8stereo", 1, 1, 2, 1, 8, false, 16, "8"},
        {"pcm16mono", 1, 1, 1, 2, 16, false, 16, "16"},
        {"pcm16stereo", 1, 1, 2, 2, 16, false, 16, "16"},
        {"pcm24mono", 1, 1, 1, 3, 24, false, 16, "24"},
        {"pcm24stereo", 1, 1, 2, 3, 24, false, 16, "24"},
        {"pcm32stereo", 1, 1, 2, 4, 32, false, 16, "32"},
        {"pcm20in24", 1, 1, 2, 3, 20, false, 16, "20"},
        {"float32mono", 3, 3, 1, 4, 32, true, 18, "32f"},
        {"float32stereo", 3, 3, 2, 4, 32, true, 18, "32f"},
        {"float64stereo", 3, 3, 2, 8, 64, true, 18, "64f"},
    };
}

// A clip with this coding's format and a region of `frames` frames; no file.
void InitClip(CWaveFile& clip, const Coding& c, size_t frames)
{
    uint8_t rec[40] = {};
    const Bytes f = FmtRecord(c, kRate);
    std::copy(f.begin(), f.end(), rec);
    WaveFormat wfx;
    ASSERT_TRUE(ParseFormat(rec, uint32_t(f.size()), wfx).Ok());
    clip.Describe(wfx, frames * c.channels * c.container);
}

// The region in the blocks every caller passes: whole frames below 16 KiB.
void Render(CWaveFile& clip, const Coding& c, Bytes& region)
{
    const size_t align = size_t(c.channels) * c.container;
    const size_t block = 16384 / align * align;
    for (size_t pos = 0; pos < region.size(); pos += block)
        clip.ApplyEnvelope(pos, int32_t(std::min(block, region.size() - pos)), region.data() + pos);
}

// Full scale's share of a constant test signal: each channel holds +A, or -A
// on odd channels, so every frame's gain shows as the same magnitude.
double Amplitude(const Coding& c)
{
    return c.isFloat ? 0.75 : double((int64_t(1) << (c.valid - 1)) * 3 / 4);
}

Bytes Constant(const Coding& c, size_t frames)
{
    Bytes out(frames * c.channels * c.container);
    for (size_t f = 0; f < frames; ++f)
        for (size_t s = 0; s < c.channels; ++s)
            Encode(c, s % 2 ? -Amplitude(c) : Amplitude(c),
                   out.data() + (f * c.channels + s) * c.container);
    return out;
}

// The constant's value after a gain: truncated for integers, exact for float
// (then stored at the sample's precision).
double Scaled(const Coding& c, int64_t whole, double exact)
{
    const double a = Amplitude(c);
    if (!c.isFloat)
        return std::trunc(a * double(whole) / 1000.0);
    const double v = a * exact / 1000.0;
    return c.container == 4 ? double(float(v)) : v;
}

struct Fade {
    const char* name;
    int32_t level;
    int fadeIn, fadeOut;
    size_t frames;
};

const Fade kFades[] = {
    {"In", 1000, 1, 0, 3 * kRate},
    {"Out", 1000, 0, 1, 3 * kRate},
    {"InAndOutAtLevel700", 700, 1, 2, 4 * kRate},
    {"InLongerThanRegion", 1000, 3, 0, 2 * kRate},
    {"OutLongerThanRegion", 1000, 0, 3, 2 * kRate},
    {"OverlappingInAndOut", 1000, 2, 2, 3 * kRate},
};

// The region with the case's edits and smooth fades, as a clip renders it.
Bytes RenderSmooth(const Coding& c, const Fade& fd, Bytes region)
{
    CWaveFile clip;
    InitClip(clip, c, fd.frames);
    clip.SetSmoothFades(true);
    clip.SetLevel(fd.level);
    clip.SetFeedIn(fd.fadeIn);
    clip.SetFeedOut(fd.fadeOut);
    Render(clip, c, region);
    return region;
}

// Frame f's sample of channel 0, and whether every channel got the same gain.
double FrameValue(const Coding& c, const Bytes& b, size_t f, bool* sameGain)
{
    const uint8_t* p = b.data() + f * c.channels * c.container;
    const double v = Decode(c, p);
    for (size_t s = 1; s < c.channels; ++s)
        *sameGain = *sameGain && Decode(c, p + s * c.container) == (s % 2 ? -v : v);
    return v;
}

TEST(SmoothFades, RampIsMonotonicPerFrameAndExactAtItsEnds)
{
    for (const Coding& c : Codings()) {
        for (const Fade& fd : kFades) {
            SCOPED_TRACE(std::string(c.name) + " " + fd.name);
            const Bytes b = RenderSmooth(c, fd, Constant(c, fd.frames));

            const int64_t r = int64_t(fd.frames);
            const int64_t fi = int64_t(fd.fadeIn) * kRate, fo = int64_t(fd.fadeOut) * kRate;
            const double top = Scaled(c, fd.level, fd.level);
            bool sameGain = true;
            std::vector<double> v(static_cast<size_t>(r));
            for (int64_t f = 0; f < r; ++f)
                v[size_t(f)] = FrameValue(c, b, size_t(f), &sameGain);
            EXPECT_TRUE(sameGain);

            const bool overlap = fi > 0 && fo > 0 && fi > r - fo;
            // Each ramp on its own: monotonic frame by frame, exact at its ends.
            const bool rampsAlone = !overlap;
            if (fi > 0) {
                EXPECT_EQ(0.0, v[0]) << "a fade-in starts silent";
                for (int64_t f = 1; rampsAlone && f < std::min(fi, r); ++f) {
                    ASSERT_LE(v[size_t(f - 1)], v[size_t(f)]) << "frame " << f;
                }
                if (fi <= r && rampsAlone) {
                    EXPECT_EQ(top, v[size_t(fi - 1)]) << "a fade-in ends at the level";
                    EXPECT_LT(v[size_t(fi / 2)], top) << "a ramp, not one step";
                }
                if (fi > r) { // cut short: the ramp's value at the region's last frame
                    EXPECT_EQ(Scaled(c, fd.level * (r - 1) / (fi - 1),
                                     double(fd.level) * double(r - 1) / double(fi - 1)),
                              v[size_t(r - 1)]);
                }
            }
            if (fo > 0) {
                EXPECT_EQ(0.0, v[size_t(r - 1)]) << "a fade-out ends silent";
                for (int64_t f = std::max<int64_t>(r - fo, 0) + 1; rampsAlone && f < r; ++f) {
                    ASSERT_GE(v[size_t(f - 1)], v[size_t(f)]) << "frame " << f;
                }
                if (fo <= r && rampsAlone) {
                    EXPECT_EQ(top, v[size_t(r - fo)]) << "a fade-out starts at the level";
                }
                if (fo > r) {
                    EXPECT_EQ(Scaled(c, fd.level * (r - 1) / (fo - 1),
                                     double(fd.level) * double(r - 1) / double(fo - 1)),
                              v[0]);
                }
            }
            // Between the fades, the level.
            for (int64_t f = fi; f < r - fo; ++f) {
                ASSERT_EQ(top, v[size_t(f)]) << "frame " << f;
            }
        }
    }
}

// Samples of every kind (overs, NaN, infinities in float) against the rule.
TEST(SmoothFades, RegionsMatchTheRuleOnEveryCoding)
{
    std::vector<Coding> codings = Codings();
    for (const Coding& c : AllCodings())
        codings.push_back(c);
    for (const Coding& c : codings) {
        for (const Fade& fd : kFades) {
            SCOPED_TRACE(std::string(c.name) + " " + fd.name);
            const Bytes data = SampleBytes(c, fd.frames, 5);
            const Bytes b = RenderSmooth(c, fd, data);
            EXPECT_TRUE(RefSmooth(c, data, fd.level, fd.fadeIn, fd.fadeOut) == b);
        }
    }
}

// A new clip renders the block staircase: the setting is off by default.
TEST(SmoothFades, OffByDefaultKeepsTheBlockStaircase)
{
    for (const Coding& c : Codings()) {
        SCOPED_TRACE(c.name);
        const Bytes data = SampleBytes(c, 2 * kRate, 9);
        CWaveFile clip;
        InitClip(clip, c, 2 * kRate);
        EXPECT_FALSE(clip.SmoothFades());
        clip.SetFeedIn(1);
        clip.SetFeedOut(1);
        Bytes b = data;
        Render(clip, c, b);
        EXPECT_TRUE(Reference(c, kRate, data, 1000, 1, 1) == b);
        EXPECT_FALSE(RefSmooth(c, data, 1000, 1, 1) == b);
    }
}

// A block past the region's end (the trims moved under a reader) is silent
// in a fade-out, as the block rule makes it; never a negative gain.
TEST(SmoothFades, PastTheRegionEndAFadeOutIsSilent)
{
    const Coding c{"pcm16stereo", 1, 1, 2, 2, 16, false, 16, "16"};
    for (bool smooth : {false, true}) {
        CWaveFile clip;
        InitClip(clip, c, 2 * kRate);
        clip.SetSmoothFades(smooth);
        clip.SetFeedOut(1);
        Bytes b = Constant(c, 100);
        clip.ApplyEnvelope(uint64_t(2 * kRate + 10) * 4, int32_t(b.size()), b.data());
        EXPECT_EQ(Bytes(b.size(), 0), b) << (smooth ? "smooth" : "stepped");
    }
}

// The jobs and the player, each with the setting on and off.
class SmoothFadesPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEventLoop(&m_loop);
        SetWaveOutDriver(&m_driver);
    }
    void TearDown() override
    {
        m_loop.Drain();
        SetWaveOutDriver(nullptr);
        SetEventLoop(nullptr);
    }

    std::string Write(const Coding& c, const Bytes& data, const std::string& name)
    {
        WriteAll(m_dir / name, WaveFile(c, kRate, data, c.tag != 1));
        return (m_dir / name).string();
    }

    CQueueLoop m_loop;
    CScriptedWaveOutDriver m_driver;
    TempDir m_dir;
    RecordingProgress m_progress;
};

Bytes DataOf(const Bytes& file)
{
    Bytes data;
    uint64_t claimed = 0;
    EXPECT_TRUE(RefDataChunk(file, &data, &claimed));
    return data;
}

enum class Path { Save, Export, ExportRegion, Join, Play };

TEST_F(SmoothFadesPaths, PlaySaveExportAndJoinFollowTheSetting)
{
    // Codings the device takes as they lie, so played bytes are the rendering.
    const Coding codings[] = {
        {"pcm8mono", 1, 1, 1, 1, 8, false, 16, "8"},
        {"pcm16stereo", 1, 1, 2, 2, 16, false, 16, "16"},
        {"float32stereo", 3, 3, 2, 4, 32, true, 18, "32f"},
    };
    const struct {
        Path path;
        const char* name;
    } paths[] = {{Path::Save, "save"},
                 {Path::Export, "export"},
                 {Path::ExportRegion, "export region"},
                 {Path::Join, "join"},
                 {Path::Play, "play"}};
    constexpr size_t kFrames = 3 * kRate;
    for (const Coding& c : codings) {
        const size_t align = size_t(c.channels) * c.container;
        const Bytes data = SampleBytes(c, kFrames, 13);
        const Bytes second = SampleBytes(c, kFrames / 2, 14);
        // Trimmed, so the ramps are placed in the region and not the file.
        const Bytes region(data.begin() + long(align * 100), data.end() - long(align * 60));
        for (const auto& p : paths) {
            for (bool smooth : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + p.name + (smooth ? " smooth" : " stepped"));
                const std::string in = Write(c, data, "in.wav");
                CWaveFile clip;
                ASSERT_TRUE(clip.SetFile(in));
                clip.SetSmoothFades(smooth);
                clip.SetLevel(800);
                clip.SetFeedIn(1);
                clip.SetFeedOut(1);
                const uint64_t before = align * 100, after = data.size() - align * 60;
                if (p.path != Path::Export) {
                    clip.SetSkipIn(before);
                    clip.SetSkipOutAt(after);
                }
                const Bytes want = smooth ? RefSmooth(c, region, 800, 1, 1)
                                          : Reference(c, kRate, region, 800, 1, 1);
                const std::string out = (m_dir / "out.wav").string();
                Bytes got;
                switch (p.path) {
                case Path::Save:
                    ASSERT_EQ(Status::Ok, RunSave(clip, m_progress).status);
                    got = DataOf(ReadAll(in));
                    break;
                case Path::Export:
                    ASSERT_EQ(Status::Ok, RunExport(clip, before, after, out, m_progress).status);
                    got = DataOf(ReadAll(out));
                    break;
                case Path::ExportRegion:
                    ASSERT_EQ(Status::Ok, RunExportRegion(clip, out, m_progress).status);
                    got = DataOf(ReadAll(out));
                    break;
                case Path::Join: {
                    // The second clip has fades of its own over its own region.
                    CWaveFile other;
                    ASSERT_TRUE(other.SetFile(Write(c, second, "second.wav")));
                    other.SetSmoothFades(smooth);
                    other.SetFeedOut(1);
                    ASSERT_EQ(Status::Ok, RunJoin({&clip, &other}, out, m_progress).status);
                    got = DataOf(ReadAll(out));
                    const Bytes tail = smooth ? RefSmooth(c, second, 1000, 0, 1)
                                              : Reference(c, kRate, second, 1000, 0, 1);
                    ASSERT_EQ(want.size() + tail.size(), got.size());
                    EXPECT_TRUE(tail == Bytes(got.begin() + long(want.size()), got.end()));
                    got.resize(want.size());
                    break;
                }
                case Path::Play:
                    m_driver.Clear();
                    ASSERT_TRUE(clip.Play());
                    m_driver.PlayAll(m_loop);
                    got = m_driver.WrittenBytes();
                    clip.Stop();
                    break;
                }
                EXPECT_EQ(want.size(), got.size());
                EXPECT_TRUE(want == got);
            }
        }
    }
}

} // namespace
} // namespace kadrune::test
