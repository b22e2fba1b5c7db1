// SPDX-License-Identifier: MIT
// One second of waveform around a byte position, as drawing steps.
#include "WaveFile.h"
#include "wave/SampleCodec.h"

#include <algorithm>
#include <new>

namespace kadrune {

namespace {

constexpr ZoomColor kBackground{192, 192, 192};
constexpr ZoomColor kMarker{255, 0, 0};

struct TraceFormat {
    int32_t divisor;   // sample value to height
    bool collapse;     // one vertical stroke per pixel column
};

// Sample value of one channel of one frame, in the units the height uses:
// the 8-bit range, -128 to 127. Wider integers drop their low bits by a
// division that truncates toward zero, as 16-bit samples do by 256; float
// full scale is 128 and its overs stay at the edge of the lane.
template <int Bytes>
int32_t HeightUnits(IntCodec<Bytes> c, const uint8_t* p)
{
    return int32_t(c.Load(p) / (int64_t(1) << (c.ValidBits() - 8)));
}

template <typename T>
int32_t HeightUnits(FloatCodec<T> c, const uint8_t* p)
{
    const double s = c.Load(p);
    if (!(s == s))
        return 0;
    double v = s * 128.0;
    return v >= 127.0 ? 127 : v <= -128.0 ? -128 : int32_t(v);
}

int32_t SampleValue(const uint8_t* p, const SampleLayout& l)
{
    int32_t v = 0;
    WithCodec(l, [&](auto c) { v = HeightUnits(c, p); });
    return v;
}

void AddFill(ZoomDrawing& out, const ZoomRect& rect, ZoomColor color)
{
    ZoomStep step;
    step.kind = ZoomStep::Kind::Fill;
    step.rect = rect;
    step.color = color;
    out.steps.push_back(std::move(step));
}

} // namespace

int32_t CWaveFile::DrawZoom(ZoomDrawing& out, ZoomRect& rect, uint64_t position)
{
    // The preview and the test play take turns, as they always did.
    Stop();
    CRegionReader reader;
    // The preview may show any part of the data chunk, trimmed or not.
    ClipSnapshot whole{m_id, {}};
    if (!reader.Open(whole))
        return 0;
    CRiffFile* const file = reader.File();
    const WaveFormat& m_wfx = m_id.wfx;

    // One second from the frame size, whatever the header's byte rate says.
    const uint64_t second = BytesPerSecond(m_wfx);
    const uint32_t W = second > INT32_MAX ? 0 : uint32_t(second);
    const uint32_t BA = m_wfx.nBlockAlign;
    const uint64_t S = m_id.dataSize;
    if (W == 0 || BA == 0)
        return 0;

    uint64_t start = position < W / 2 ? 0 : position - W / 2;
    if (start + W >= S)
        start = S < W ? 0 : S - W;
    start = start / BA * BA;

    // A window shorter than a second stops at the end of the data chunk,
    // never reading what follows it in the file.
    uint32_t want = uint32_t(std::min<uint64_t>(W, S - start));
    want = std::min<uint32_t>(want, INT32_MAX);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[want ? want : 1]);
    if (!buffer)
        return 0;

    int32_t n = 0;
    if (file->Seek(int64_t(start)) && want > 0)
        n = file->Read(buffer.get(), int32_t(want));
    const int32_t N = n > 0 ? int32_t(uint32_t(n) / BA) : 0;

    const int32_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const int64_t w1 = int64_t(R - L) - 1;
    const int64_t h1 = int64_t(B - T) - 1;

    AddFill(out, rect, kBackground);

    const uint16_t channels = m_wfx.nChannels;
    const SampleLayout layout = LayoutOf(m_wfx);
    const uint32_t sampleBytes = layout.containerBytes;
    // Frames are placed by their offset in a whole second, so a short window
    // keeps the scale that the marker and a click on the picture use.
    const uint32_t framesPerWindow = W / BA;
    const bool plain8or16 = !layout.isFloat && (sampleBytes == 1 || sampleBytes == 2) &&
                            layout.validBits == sampleBytes * 8u;
    const bool supported = channels >= 1 && BA >= channels * sampleBytes && HasCodec(layout);

    if (supported && N > 0 && framesPerWindow > 0) {
        // Each channel has a lane of its own, mono the whole height, stereo
        // a half each; only 8- and 16-bit mono and 8-bit stereo draw every
        // frame, the rest one stroke per pixel column.
        const TraceFormat fmt{254 * int32_t(channels),
                              !(plain8or16 && (channels == 1 || (channels == 2 && sampleBytes == 1)))};
        for (uint16_t ch = 0; ch < channels; ++ch) {
            const int32_t baseline = int32_t(T + ((2 * ch + 1) * h1) / (2 * channels));

            ZoomStep trace;
            trace.kind = ZoomStep::Kind::Polyline;
            trace.points.reserve(fmt.collapse ? size_t(std::max<int64_t>(w1, 0)) * 2 + 3
                                              : size_t(N) + 1);
            trace.points.push_back({L, baseline});

            int32_t c = L, lo = baseline, hi = baseline;
            const uint8_t* p = buffer.get() + ch * sampleBytes;
            for (int32_t i = 0; i < N; ++i, p += BA) {
                const int32_t x = int32_t(L + (int64_t(i) * w1) / framesPerWindow);
                const int32_t y =
                    int32_t(baseline + (int64_t(SampleValue(p, layout)) * h1) / fmt.divisor);
                if (!fmt.collapse) {
                    trace.points.push_back({x, y});
                } else if (x == c) {
                    if (y > hi)
                        hi = y;
                    else if (y < lo)
                        lo = y;
                } else {
                    trace.points.push_back({c, lo});
                    trace.points.push_back({c, hi});
                    c = x;
                    lo = hi = y;
                }
            }
            if (fmt.collapse) {
                trace.points.push_back({c, lo});
                trace.points.push_back({c, hi});
            }
            out.steps.push_back(std::move(trace));
        }
    }

    const int32_t d = int32_t(position - start);
    const int32_t mx = int32_t(L + (int64_t(d) * w1) / W);
    rect.left = mx;
    rect.right = mx + 1;
    AddFill(out, rect, kMarker);

    buffer.reset();
    return d;
}

} // namespace kadrune
