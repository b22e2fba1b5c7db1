// One second of waveform around a byte position, as drawing steps.
#include "WaveFile.h"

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

// Sample value of one channel of one frame, in the units the height uses.
int32_t SampleValue(const uint8_t* p, uint16_t bits)
{
    if (bits == 8)
        return int32_t(p[0]) - 128;
    int16_t s = int16_t(uint16_t(p[0] | (p[1] << 8)));
    return int32_t(s) / 256;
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

int32_t CWaveFile::DrawZoom(ZoomDrawing& out, ZoomRect& rect, uint32_t position)
{
    // The player shares the file handle.
    Stop();
    if (!OpenData(m_strPath))
        return 0;

    const uint32_t W = m_wfx.nAvgBytesPerSec;
    const uint32_t BA = m_wfx.nBlockAlign;
    const uint32_t S = m_dwDataSize;
    if (W == 0 || BA == 0) {
        CloseFile();
        return 0;
    }

    uint32_t start = position < W / 2 ? 0 : position - W / 2;
    if (uint64_t(start) + W >= S)
        start = S < W ? 0 : S - W;
    start = start / BA * BA;

    // A window shorter than a second stops at the end of the data chunk,
    // never reading what follows it in the file.
    uint32_t want = uint32_t(std::min<uint64_t>(W, S - start));
    want = std::min<uint32_t>(want, INT32_MAX);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[want ? want : 1]);
    if (!buffer) {
        CloseFile();
        return 0;
    }

    int32_t n = 0;
    if (m_hmmio->Seek(start) == 0 && want > 0)
        n = m_hmmio->Read(buffer.get(), int32_t(want));
    const int32_t N = n > 0 ? int32_t(uint32_t(n) / BA) : 0;

    const int32_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const int64_t w1 = int64_t(R - L) - 1;
    const int64_t h1 = int64_t(B - T) - 1;

    AddFill(out, rect, kBackground);

    const uint16_t channels = m_wfx.nChannels;
    const uint16_t bits = m_wfx.wBitsPerSample;
    const uint32_t sampleBytes = bits / 8;
    // Frames are placed by their offset in a whole second, so a short window
    // keeps the scale that the marker and a click on the picture use.
    const uint32_t framesPerWindow = W / BA;
    const bool supported = (channels == 1 || channels == 2) && (bits == 8 || bits == 16) &&
                           BA >= channels * sampleBytes;

    if (supported && N > 0 && framesPerWindow > 0) {
        const TraceFormat fmt{channels == 1 ? 254 : 508, channels == 2 && bits == 16};
        for (uint16_t ch = 0; ch < channels; ++ch) {
            int32_t baseline;
            if (channels == 1)
                baseline = int32_t(T + h1 / 2);
            else
                baseline = int32_t(ch == 0 ? T + h1 / 4 : T + (3 * h1) / 4);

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
                    int32_t(baseline + (int64_t(SampleValue(p, bits)) * h1) / fmt.divisor);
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
    CloseFile();
    return d;
}

} // namespace kadrune
