// SPDX-License-Identifier: MIT
// The waveform preview as drawing steps: which second is shown, where each
// sample lands, how stereo 16-bit columns collapse, and where the marker goes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ScriptedWaveOut.h"
#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

namespace kadrune {

void PrintTo(const ZoomPoint& p, std::ostream* os)
{
    *os << "(" << p.x << "," << p.y << ")";
}
bool operator==(const ZoomPoint& a, const ZoomPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

namespace {

using test::Bytes;
using test::WavBuilder;

const ZoomColor kGrey{192, 192, 192};
const ZoomColor kRed{255, 0, 0};

class DrawZoomFixture {
protected:
    CWaveFile& Clip(const WavBuilder& wav)
    {
        m_path = m_dir / ("clip" + std::to_string(++m_files) + ".wav");
        wav.Write(m_path);
        m_clip = std::make_unique<CWaveFile>();
        EXPECT_TRUE(m_clip->SetFile(m_path.string()));
        return *m_clip;
    }

    // The steps that every drawn picture has: the background first, the
    // marker last, traces between.
    static void ExpectFrame(const ZoomDrawing& d, const ZoomRect& picture, int32_t markerColumn)
    {
        ASSERT_GE(d.steps.size(), 2u);
        const ZoomStep& bg = d.steps.front();
        EXPECT_EQ(bg.kind, ZoomStep::Kind::Fill);
        EXPECT_EQ(bg.color, kGrey);
        EXPECT_EQ(bg.rect.left, picture.left);
        EXPECT_EQ(bg.rect.top, picture.top);
        EXPECT_EQ(bg.rect.right, picture.right);
        EXPECT_EQ(bg.rect.bottom, picture.bottom);
        const ZoomStep& marker = d.steps.back();
        EXPECT_EQ(marker.kind, ZoomStep::Kind::Fill);
        EXPECT_EQ(marker.color, kRed);
        EXPECT_EQ(marker.rect.left, markerColumn);
        EXPECT_EQ(marker.rect.right, markerColumn + 1);
        EXPECT_EQ(marker.rect.top, picture.top);
        EXPECT_EQ(marker.rect.bottom, picture.bottom);
        for (size_t i = 1; i + 1 < d.steps.size(); ++i)
            EXPECT_EQ(d.steps[i].kind, ZoomStep::Kind::Polyline) << "step " << i;
    }

    test::TempDir m_dir;
    std::filesystem::path m_path;
    std::unique_ptr<CWaveFile> m_clip;
    int m_files = 0;
};

// ---------------------------------------------------------------------------
// Which second is drawn. Mono 16-bit at 100 frames per second (W = 200,
// BA = 2); frame f holds the value f % 128 (sample f % 128 x 256), so each
// point's height names the frame it came from.

struct WindowCase {
    const char* name;
    uint32_t dataBytes;
    uint32_t position;
    uint32_t start;    // window start in bytes
    int32_t result;
    int32_t frames;    // points drawn after the start point
    int32_t marker;    // column, rectangle at x 0 with w1 = 100
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class DrawZoomWindow : public DrawZoomFixture, public ::testing::TestWithParam<WindowCase> {};

TEST_P(DrawZoomWindow, DrawsTheSecondAroundThePosition)
{
    const WindowCase& c = GetParam();
    std::vector<int16_t> samples;
    for (uint32_t f = 0; f < c.dataBytes / 2; ++f)
        samples.push_back(int16_t((f % 128) * 256));
    // A chunk after the data: a short window must not show its bytes.
    CWaveFile& clip = Clip(WavBuilder::Pcm(1, 100, 16, test::Samples16(samples))
                               .Chunk("junk", Bytes(400, 0x7f)));

    // w1 = 100; h1 = 254, so a value v lies v pixels below the baseline 127.
    const ZoomRect picture{0, 0, 101, 255};
    ZoomRect rect = picture;
    ZoomDrawing d;
    EXPECT_EQ(clip.DrawZoom(d, rect, c.position), c.result);

    ExpectFrame(d, picture, c.marker);
    EXPECT_EQ(rect.left, c.marker);
    EXPECT_EQ(rect.right, c.marker + 1);
    EXPECT_EQ(rect.top, picture.top);
    EXPECT_EQ(rect.bottom, picture.bottom);

    ASSERT_EQ(d.steps.size(), 3u);
    const std::vector<ZoomPoint>& pts = d.steps[1].points;
    ASSERT_EQ(pts.size(), size_t(c.frames) + 1);
    EXPECT_EQ(pts[0], (ZoomPoint{0, 127}));
    for (int32_t i = 0; i < c.frames; ++i) {
        const int32_t frame = int32_t(c.start / 2) + i;
        // Frames keep their place in a whole second, also in a short window.
        EXPECT_EQ(pts[size_t(i) + 1], (ZoomPoint{i * 100 / 100, 127 + frame % 128}))
            << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawZoomWindow,
    ::testing::Values(
        WindowCase{"Middle", 900, 500, 400, 100, 100, 50},
        WindowCase{"NearTheStart", 900, 30, 0, 30, 100, 15},
        WindowCase{"AtTheStart", 900, 0, 0, 0, 100, 0},
        WindowCase{"AtTheEnd", 900, 900, 700, 200, 100, 100},
        WindowCase{"NearTheEnd", 900, 850, 700, 150, 100, 75},
        WindowCase{"StartAlignedDown", 900, 501, 400, 101, 100, 50},
        WindowCase{"ExactlyOneSecond", 200, 120, 0, 120, 100, 60},
        WindowCase{"ShortDataAtItsStart", 100, 0, 0, 0, 50, 0},
        WindowCase{"ShortDataInside", 100, 80, 0, 80, 50, 40},
        WindowCase{"ShortDataAtItsEnd", 100, 100, 0, 100, 50, 50}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Where samples land: baselines, the divisors and truncation toward zero.

struct TraceCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    Bytes data;       // exactly one second: the rate is the frame count
    ZoomRect picture;
    std::vector<std::vector<ZoomPoint>> traces;
};

void PrintTo(const TraceCase& c, std::ostream* os)
{
    *os << c.name;
}

class DrawZoomTraces : public DrawZoomFixture, public ::testing::TestWithParam<TraceCase> {};

TEST_P(DrawZoomTraces, PlacesEverySample)
{
    const TraceCase& c = GetParam();
    const uint32_t frames = uint32_t(c.data.size()) / (c.channels * c.bits / 8);
    CWaveFile& clip = Clip(WavBuilder::Pcm(c.channels, frames, c.bits, c.data));
    ZoomRect rect = c.picture;
    ZoomDrawing d;
    EXPECT_EQ(clip.DrawZoom(d, rect, 0), 0);
    ExpectFrame(d, c.picture, c.picture.left);
    ASSERT_EQ(d.steps.size(), c.traces.size() + 2);
    for (size_t t = 0; t < c.traces.size(); ++t)
        EXPECT_EQ(d.steps[t + 1].points, c.traces[t]) << "trace " << t;
}

Bytes S16(std::initializer_list<int> values)
{
    std::vector<int16_t> s;
    for (int v : values)
        s.push_back(int16_t(v));
    return test::Samples16(s);
}

// A 100 x 50 picture at (10, 20): w1 = 99, h1 = 49; mono baseline 44,
// stereo baselines 32 and 56.
const ZoomRect kPic{10, 20, 110, 70};

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawZoomTraces,
    ::testing::Values(
        // 128 on the baseline; 0 is (128 x 49) / 254 = 24 above it, 255 is
        // (127 x 49) / 254 = 24 below it.
        TraceCase{"Mono8", 1, 8, Bytes{128, 0, 255}, kPic,
                  {{{10, 44}, {10, 44}, {43, 20}, {76, 68}}}},
        // -200 / 256 and 255 / 256 are 0; -32768 is -128, 32767 is 127;
        // -512 is -2, and (-2 x 49) / 254 truncates to 0.
        TraceCase{"Mono16", 1, 16, S16({-200, -32768, 32767, 255, -512}), kPic,
                  {{{10, 44}, {10, 44}, {29, 20}, {49, 68}, {69, 44}, {89, 44}}}},
        // Left then right, each around its own baseline with divisor 508.
        TraceCase{"Stereo8", 2, 8, Bytes{128, 255, 0, 128, 255, 0}, kPic,
                  {{{10, 32}, {10, 32}, {43, 20}, {76, 44}},
                   {{10, 56}, {10, 68}, {43, 56}, {76, 44}}}},
        // h1 = 50: the lower baseline is (3 x 50) / 4 = 37, not 3 x (50 / 4).
        TraceCase{"Stereo8LowerBaselineFromTheProduct", 2, 8, Bytes{128, 128}, ZoomRect{0, 0, 100, 51},
                  {{{0, 12}, {0, 12}}, {{0, 37}, {0, 37}}}},
        // Stereo 16-bit, eight frames over four columns (w1 = 4): one
        // stroke per column from its lowest to its highest point, the first
        // one reaching the baseline; two points per column after the start.
        TraceCase{"Stereo16Collapsed", 2, 16,
                  S16({100 * 256, -50 * 256, 50 * 256, 30 * 256, 50 * 256, 0, 60 * 256, 0,
                       -20 * 256, 0, 10 * 256, 0, 0, 0, 127 * 256, -128 * 256}),
                  ZoomRect{0, 0, 5, 51},
                  {{{0, 12}, {0, 12}, {0, 21}, {1, 16}, {1, 17}, {2, 11}, {2, 12}, {3, 12}, {3, 24}},
                   {{0, 37}, {0, 33}, {0, 39}, {1, 37}, {1, 37}, {2, 37}, {2, 37}, {3, 25}, {3, 37}}}},
        // Fewer frames than columns: every frame is its own column.
        TraceCase{"Stereo16OneFramePerColumn", 2, 16, S16({32767, -32768, -32768, 32767}),
                  ZoomRect{0, 0, 100, 51},
                  {{{0, 12}, {0, 12}, {0, 24}, {49, 0}, {49, 0}},
                   {{0, 37}, {0, 25}, {0, 37}, {49, 49}, {49, 49}}}}),
    [](const ::testing::TestParamInfo<TraceCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Pictures without traces, and pictures not drawn at all.

class DrawZoomTest : public DrawZoomFixture, public ::testing::Test {};

TEST_F(DrawZoomTest, EveryFormatGetsATracePerChannelTheBackgroundAndTheMarker)
{
    struct Case {
        const char* name;
        WavBuilder wav;
        uint32_t position;
        int32_t result;
        int32_t marker;
        size_t traces;
    };
    const Case cases[] = {
        // 24-bit mono at 100 frames per second: W = 300.
        {"24-bit", WavBuilder::Pcm(1, 100, 24, test::Pattern(600)), 300, 150, 50, 1},
        // Four channels of 16 bits at 100 frames per second: W = 800.
        {"4 channels", WavBuilder::Pcm(4, 100, 16, test::Pattern(1600)), 0, 0, 0, 4},
        // A data chunk that claims more than the file holds: the window near
        // its end reads nothing, yet the marker is placed as usual.
        {"nothing read", WavBuilder().Fmt(1, 1, 100, 200, 2, 16).DataClaiming(2000, test::Pattern(20)),
         2000, 200, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = Clip(c.wav);
        const ZoomRect picture{0, 0, 101, 60};
        ZoomRect rect = picture;
        ZoomDrawing d;
        EXPECT_EQ(clip.DrawZoom(d, rect, c.position), c.result);
        ExpectFrame(d, picture, c.marker);
        EXPECT_EQ(d.steps.size(), 2u + c.traces);
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    }
}

// Wider samples come to the 8-bit scale as 16-bit ones do: 24-bit by a
// division by 65536 toward zero, float full scale at 128 with its overs held
// at the edge. One frame per column, so each column's stroke is one sample.
TEST_F(DrawZoomTest, WiderSamplesScaleToTheEightBitRange)
{
    std::vector<int32_t> s24 = {-8388608, 65535, -65536, 8388607, 4194304, -131071};
    test::Bytes d24;
    for (int32_t s : s24)
        for (int b = 0; b < 3; ++b)
            d24.push_back(uint8_t(uint32_t(s) >> (8 * b)));
    std::vector<float> f32 = {-1.0f, 0.5f, 2.0f, -3.0f, 0.0078125f, NAN};
    test::Bytes df(f32.size() * 4);
    std::memcpy(df.data(), f32.data(), df.size());
    struct Case {
        const char* name;
        WavBuilder wav;
        std::vector<int32_t> v; // expected sample values, -128..127
    } cases[] = {
        {"24-bit", WavBuilder().Fmt(1, 1, 6, 18, 3, 24).Data(d24), {-128, 0, -1, 127, 64, -1}},
        {"float", WavBuilder().Fmt(3, 1, 6, 24, 4, 32, 18).Data(df), {-128, 64, 127, -128, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = Clip(c.wav);
        const ZoomRect picture{0, 0, 7, 51}; // w1 = 6 columns for 6 frames, h1 = 50
        ZoomRect rect = picture;
        ZoomDrawing d;
        clip.DrawZoom(d, rect, 0);
        ASSERT_EQ(d.steps.size(), 3u);
        const std::vector<ZoomPoint>& pts = d.steps[1].points;
        ASSERT_EQ(pts.size(), 1u + 2 * 6);
        for (size_t i = 1; i < 6; ++i) {
            const int32_t y = 25 + (c.v[i] * 50) / 254;
            EXPECT_EQ(pts[1 + 2 * i].x, int32_t(i));
            EXPECT_EQ(pts[1 + 2 * i].y, y) << "frame " << i;
        }
    }
}

TEST_F(DrawZoomTest, AFileGoneSinceItWasListedDrawsNothing)
{
    CWaveFile& clip = Clip(WavBuilder::Pcm(1, 100, 16, test::Pattern(400)));
    std::filesystem::remove(m_path);
    const ZoomRect picture{3, 4, 50, 60};
    ZoomRect rect = picture;
    ZoomDrawing d;
    EXPECT_EQ(clip.DrawZoom(d, rect, 100), 0);
    EXPECT_TRUE(d.steps.empty());
    EXPECT_EQ(rect.left, picture.left);
    EXPECT_EQ(rect.right, picture.right);
}

TEST_F(DrawZoomTest, StopsThePlayerAndLeavesTheFileClosed)
{
    CScriptedWaveOutDriver driver;
    SetWaveOutDriver(&driver);
    CWaveFile& clip = Clip(WavBuilder::Pcm(1, 8000, 16, test::Pattern(200000)));
    ASSERT_TRUE(clip.Play());
    ASSERT_TRUE(clip.IsPlaying());

    ZoomRect rect{0, 0, 100, 50};
    ZoomDrawing d;
    EXPECT_EQ(clip.DrawZoom(d, rect, 16000), 8000);
    EXPECT_FALSE(clip.IsPlaying());
    EXPECT_EQ(nullptr, clip.Player());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    EXPECT_EQ(driver.Device(), nullptr);
    EXPECT_EQ(driver.misuses, 0);
    // The next play opens the file again for itself.
    EXPECT_TRUE(clip.Play());
    clip.Stop();
    DefaultQueueLoop().Drain();
    SetWaveOutDriver(nullptr);
}

TEST_F(DrawZoomTest, AFullStereo16SecondGivesTwoPointsPerColumn)
{
    // A full window of a long stereo 16-bit clip: two traces of two points
    // per column and the start point; the picture's columns bound the work.
    CWaveFile& clip = Clip(WavBuilder::Pcm(2, 44100, 16, test::Pattern(44100 * 4 * 3)));
    ZoomRect rect{0, 0, 190, 157};
    ZoomDrawing d;
    EXPECT_EQ(clip.DrawZoom(d, rect, 44100 * 4 * 3), 44100 * 4);
    ASSERT_EQ(d.steps.size(), 4u);
    EXPECT_EQ(d.steps[1].points.size(), 1u + 2u * 189u);
    EXPECT_EQ(d.steps[2].points.size(), 1u + 2u * 189u);
    EXPECT_EQ(rect.left, 189);
}

} // namespace
} // namespace kadrune
