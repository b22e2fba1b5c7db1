// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include "wave/SampleFormat.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kadrune {

namespace {

// For one block the gain is fixed, so 8-bit samples map through a table;
// a run shorter than the table is worked out sample by sample.
void Scale8(uint8_t* block, int64_t samples, int64_t gain)
{
    if (samples < 256) {
        for (int64_t i = 0; i < samples; ++i) {
            int64_t v = (int64_t(block[i]) - 128) * gain / 1000;
            block[i] = uint8_t((v < -128 ? -128 : v > 127 ? 127 : v) + 128);
        }
        return;
    }
    uint8_t table[256];
    for (int b = 0; b < 256; ++b) {
        int64_t v = (int64_t(b) - 128) * gain / 1000;
        v = v < -128 ? -128 : v > 127 ? 127 : v;
        table[b] = uint8_t(v + 128);
    }
    for (int64_t i = 0; i < samples; ++i)
        block[i] = table[block[i]];
}

// Below this gain a 16-bit sample times the gain fits in 32 bits, where the
// division by 1000 vectorizes; normalization can go far beyond it.
constexpr int64_t kNarrowGain = 65535;

inline __attribute__((always_inline)) void ScaleNarrow(int16_t* chunk, int64_t n, int32_t gain)
{
    for (int64_t i = 0; i < n; ++i) {
        int32_t v = int32_t(chunk[i]) * gain / 1000;
        v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
        chunk[i] = int16_t(v);
    }
}

#if defined(__x86_64__)
// SSE2 has no signed 32-bit multiply-high, which the division needs; AVX2 does.
__attribute__((target("avx2"))) void ScaleNarrowAvx2(int16_t* chunk, int64_t n, int32_t gain)
{
    ScaleNarrow(chunk, n, gain);
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// Plain 16-bit loads are what lets the loop vectorize, hence the copy through
// a local array.
void Scale16(uint8_t* block, int64_t samples, int64_t gain)
{
    constexpr int64_t kChunk = 2048;
    int16_t chunk[kChunk];
    for (int64_t start = 0; start < samples; start += kChunk) {
        const int64_t n = samples - start < kChunk ? samples - start : kChunk;
        uint8_t* p = block + 2 * start;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(chunk, p, size_t(n) * 2);
        } else {
            for (int64_t i = 0; i < n; ++i)
                chunk[i] = int16_t(uint16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        }
        if (gain >= 0 && gain <= kNarrowGain) {
#if defined(__x86_64__)
            if (kHasAvx2)
                ScaleNarrowAvx2(chunk, n, int32_t(gain));
            else
#endif
                ScaleNarrow(chunk, n, int32_t(gain));
        } else {
            for (int64_t i = 0; i < n; ++i) {
                int64_t v = int64_t(chunk[i]) * gain / 1000;
                v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
                chunk[i] = int16_t(v);
            }
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, chunk, size_t(n) * 2);
        } else {
            for (int64_t i = 0; i < n; ++i) {
                p[2 * i] = uint8_t(uint16_t(chunk[i]));
                p[2 * i + 1] = uint8_t(uint16_t(chunk[i]) >> 8);
            }
        }
    }
}

// Wider integers: sample x gain fits 64 bits for every gain an int32 level
// gives (2^31 x 2^31); the division by a constant stays a multiply.
template <int Bytes>
inline int64_t LoadInt(const uint8_t* p)
{
    if constexpr (Bytes == 3)
        return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    else if constexpr (Bytes == 4)
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                       uint32_t(p[3]) << 24);
    else
        return int16_t(uint16_t(p[0] | p[1] << 8));
}

template <int Bytes>
inline void StoreInt(uint8_t* p, int64_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    if constexpr (Bytes >= 3)
        p[2] = uint8_t(u >> 16);
    if constexpr (Bytes == 4)
        p[3] = uint8_t(u >> 24);
}

// Samples with fewer valid bits than their container are processed on the
// valid (high) bits; the padding bits come out 0.
template <int Bytes>
void ScaleWide(uint8_t* block, int64_t samples, int64_t gain, unsigned validBits)
{
    const unsigned pad = Bytes * 8 - validBits;
    const int64_t hi = (int64_t(1) << (validBits - 1)) - 1;
    const int64_t lo = -hi - 1;
    for (int64_t i = 0; i < samples; ++i) {
        uint8_t* p = block + Bytes * i;
        int64_t v = (LoadInt<Bytes>(p) >> pad) * gain / 1000;
        v = v < lo ? lo : v > hi ? hi : v;
        StoreInt<Bytes>(p, int64_t(uint64_t(v) << pad));
    }
}

// Float keeps its overs: computed in double, never clipped. NaN and infinity
// pass through as they are.
template <typename T>
void ScaleFloat(uint8_t* block, int64_t samples, double g)
{
    for (int64_t i = 0; i < samples; ++i, block += sizeof(T)) {
        T s;
        std::memcpy(&s, block, sizeof(T));
        if (std::isfinite(s))
            s = T(double(s) * g / 1000.0);
        std::memcpy(block, &s, sizeof(T));
    }
}

// What a run of samples is scaled by: integer samples by whole thousandths,
// float ones by the exact value, in thousandths too.
struct Gain {
    int64_t whole;
    double exact;
};

void ScaleRun(const SampleLayout& l, uint8_t* block, int64_t samples, const Gain& gain)
{
    if (l.isFloat) {
        if (gain.exact == 1000.0)
            return;
        if (l.containerBytes == 4)
            ScaleFloat<float>(block, samples, gain.exact);
        else if (l.containerBytes == 8)
            ScaleFloat<double>(block, samples, gain.exact);
        return;
    }
    if (gain.whole == 1000)
        return;
    switch (l.containerBytes) {
    case 1:
        if (l.validBits == 8)
            Scale8(block, samples, gain.whole);
        break;
    case 2:
        if (l.validBits == 16)
            Scale16(block, samples, gain.whole);
        else if (l.validBits >= 8 && l.validBits < 16)
            ScaleWide<2>(block, samples, gain.whole, l.validBits);
        break;
    case 3:
        if (l.validBits >= 8 && l.validBits <= 24)
            ScaleWide<3>(block, samples, gain.whole, l.validBits);
        break;
    case 4:
        if (l.validBits >= 8 && l.validBits <= 32)
            ScaleWide<4>(block, samples, gain.whole, l.validBits);
        break;
    default:
        break;
    }
}

// The fades of a region in frames.
struct Fades {
    int64_t level;
    int64_t inFrames;
    int64_t outFrames;
    int64_t regionFrames;

    bool InFadeIn(int64_t frame) const { return inFrames > 0 && frame < inFrames; }
    bool InFadeOut(int64_t frame) const
    {
        return outFrames > 0 && frame >= regionFrames - outFrames;
    }

    // Per frame, the ramps run from their first frame to their last one:
    // a fade-in from 0 to the level, a fade-out from the level to 0. Each
    // factor is applied in turn and truncated, as the block gain is.
    Gain AtFrame(int64_t frame) const
    {
        int64_t whole = level;
        double exact = double(level);
        if (InFadeIn(frame)) {
            const int64_t span = inFrames > 1 ? inFrames - 1 : 1;
            whole = whole * frame / span;
            exact = exact * double(frame) / double(span);
        }
        if (InFadeOut(frame)) {
            const int64_t span = outFrames > 1 ? outFrames - 1 : 1;
            // Past the region's end (trims moved under a reader) stays silent.
            const int64_t left = frame < regionFrames ? regionFrames - 1 - frame : 0;
            whole = whole * left / span;
            exact = exact * double(left) / double(span);
        }
        return {whole, exact};
    }
};

// Frame by frame, in runs of frames that share a gain.
void RampFrames(const WaveFormat& wfx, const SampleLayout& l, const Fades& fades,
                int64_t firstFrame, int64_t frames, uint8_t* block)
{
    const uint32_t align = wfx.nBlockAlign;
    int64_t runStart = 0;
    Gain run = fades.AtFrame(firstFrame);
    for (int64_t i = 1; i <= frames; ++i) {
        Gain g = i < frames ? fades.AtFrame(firstFrame + i) : Gain{};
        const bool same = i < frames && (l.isFloat ? g.exact == run.exact : g.whole == run.whole);
        if (same)
            continue;
        ScaleRun(l, block + runStart * align, (i - runStart) * wfx.nChannels, run);
        runStart = i;
        run = g;
    }
}

} // namespace

void CWaveFile::ApplyEnvelope(uint64_t position, int32_t length, uint8_t* block) const
{
    const uint32_t align = m_wfx.nBlockAlign;
    if (align == 0 || length <= 0)
        return;
    const int64_t frames = length / int64_t(align);
    const int64_t samples = frames * m_wfx.nChannels;

    const int64_t firstFrame = int64_t(position / align);
    const int64_t regionFrames = int64_t(RegionLength() / align);
    const int64_t fadeInFrames = int64_t(m_nFeedIn) * m_wfx.nSamplesPerSec;
    const int64_t fadeOutFrames = int64_t(m_nFeedOut) * m_wfx.nSamplesPerSec;

    const SampleLayout l = LayoutOf(m_wfx);
    // A frame must hold its samples; the reader refuses anything else.
    if (uint32_t(l.containerBytes) * m_wfx.nChannels > align)
        return;

    if (m_bSmoothFades && frames > 0) {
        const Fades fades{m_nLevel, fadeInFrames, fadeOutFrames, regionFrames};
        if (fades.InFadeIn(firstFrame) || fades.InFadeOut(firstFrame + frames - 1)) {
            RampFrames(m_wfx, l, fades, firstFrame, frames, block);
            return;
        }
    }

    // The gain is fixed per block, from its first frame.
    int64_t gain = m_nLevel;
    if (fadeInFrames > 0 && firstFrame < fadeInFrames)
        gain = gain * firstFrame / fadeInFrames;
    // A fade-out longer than the region covers every block, as a long fade-in does.
    if (fadeOutFrames > 0 && firstFrame > regionFrames - fadeOutFrames) {
        int64_t left = regionFrames - firstFrame;
        gain = left > 0 ? gain * left / fadeOutFrames : 0;
    }
    ScaleRun(l, block, samples, Gain{gain, double(gain)});
}

} // namespace kadrune
