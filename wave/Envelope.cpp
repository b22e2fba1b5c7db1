// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include "wave/SampleCodec.h"

#include <cmath>
#include <vector>

namespace kadrune {

namespace {

// For one block the gain is fixed, so 8-bit samples map through a table;
// a run shorter than the table is worked out sample by sample.
void Scale8(IntCodec<1> c, uint8_t* block, int64_t samples, int64_t gain)
{
    auto scaled = [&](uint8_t raw) {
        return c.FromValue(int32_t(ScaleClip<int64_t>(c.Value(raw), gain, c.Min(), c.Max())));
    };
    if (samples < 256) {
        for (int64_t i = 0; i < samples; ++i)
            c.StoreRaw(block + i, scaled(c.LoadRaw(block + i)));
        return;
    }
    uint8_t table[256];
    for (int b = 0; b < 256; ++b)
        table[b] = scaled(uint8_t(b));
    for (int64_t i = 0; i < samples; ++i)
        block[i] = table[block[i]];
}

// Below this gain a 16-bit sample times the gain fits in 32 bits, where the
// division by 1000 vectorizes; normalization can go far beyond it.
constexpr int64_t kNarrowGain = 65535;

inline __attribute__((always_inline)) void ScaleNarrow(int16_t* chunk, int64_t n, int32_t gain)
{
    constexpr IntCodec<2> c{};
    for (int64_t i = 0; i < n; ++i)
        chunk[i] = c.FromValue(ScaleClip<int32_t>(c.Value(chunk[i]), gain, c.Min(), c.Max()));
}

#if defined(__x86_64__)
// SSE2 has no signed 32-bit multiply-high, which the division needs; AVX2 does.
__attribute__((target("avx2"))) void ScaleNarrowAvx2(int16_t* chunk, int64_t n, int32_t gain)
{
    ScaleNarrow(chunk, n, gain);
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// 16 valid bits: the containers are copied out to a local array and back,
// where the loops over them vectorize.
void Scale16(uint8_t* block, int64_t samples, int64_t gain)
{
    constexpr IntCodec<2> c{};
    constexpr int64_t kChunk = 2048;
    int16_t chunk[kChunk];
    for (int64_t start = 0; start < samples; start += kChunk) {
        const int64_t n = samples - start < kChunk ? samples - start : kChunk;
        uint8_t* p = block + 2 * start;
        c.LoadRaws(p, chunk, size_t(n));
        if (gain >= 0 && gain <= kNarrowGain) {
#if defined(__x86_64__)
            if (kHasAvx2)
                ScaleNarrowAvx2(chunk, n, int32_t(gain));
            else
#endif
                ScaleNarrow(chunk, n, int32_t(gain));
        } else {
            for (int64_t i = 0; i < n; ++i)
                chunk[i] = c.FromValue(int32_t(ScaleClip<int64_t>(c.Value(chunk[i]), gain, c.Min(), c.Max())));
        }
        c.StoreRaws(p, chunk, size_t(n));
    }
}

// Wider or padded integers: sample x gain fits 64 bits for every gain an
// int32 level gives (2^31 x 2^31); the division by a constant stays a
// multiply. The padding bits come out 0.
template <int Bytes>
void ScaleWide(IntCodec<Bytes> c, uint8_t* block, int64_t samples, int64_t gain)
{
    const int64_t lo = c.Min(), hi = c.Max();
    for (int64_t i = 0; i < samples; ++i) {
        uint8_t* p = block + Bytes * i;
        c.Store(p, int32_t(ScaleClip<int64_t>(c.Load(p), gain, lo, hi)));
    }
}

// Float keeps its overs: computed in double, never clipped. NaN and infinity
// keep their bytes.
template <typename T>
void ScaleFloat(FloatCodec<T> c, uint8_t* block, int64_t samples, double g)
{
    for (int64_t i = 0; i < samples; ++i) {
        uint8_t* p = block + sizeof(T) * size_t(i);
        const T raw = c.LoadRaw(p);
        const double s = raw;
        c.StoreRaw(p, std::isfinite(s) ? T(s * g / 1000.0) : raw);
    }
}

// What a run of samples is scaled by: integer samples by whole thousandths,
// float ones by the exact value, in thousandths too.
struct Gain {
    int64_t whole;
    double exact;
};

void Scale(IntCodec<1> c, uint8_t* block, int64_t samples, const Gain& gain)
{
    Scale8(c, block, samples, gain.whole);
}

void Scale(IntCodec<2> c, uint8_t* block, int64_t samples, const Gain& gain)
{
    if (c.pad == 0)
        Scale16(block, samples, gain.whole);
    else
        ScaleWide(c, block, samples, gain.whole);
}

template <int Bytes>
void Scale(IntCodec<Bytes> c, uint8_t* block, int64_t samples, const Gain& gain)
{
    ScaleWide(c, block, samples, gain.whole);
}

template <typename T>
void Scale(FloatCodec<T> c, uint8_t* block, int64_t samples, const Gain& gain)
{
    ScaleFloat(c, block, samples, gain.exact);
}

void ScaleRun(const SampleLayout& l, uint8_t* block, int64_t samples, const Gain& gain)
{
    if (l.isFloat ? gain.exact == 1000.0 : gain.whole == 1000)
        return;
    WithCodec(l, [&](auto c) { Scale(c, block, samples, gain); });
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

// The gain fixed for a block, from its first frame.
Gain BlockGain(const ClipEdits& edits, int64_t fadeInFrames, int64_t fadeOutFrames, int64_t regionFrames,
               int64_t firstFrame)
{
    int64_t gain = edits.level;
    if (fadeInFrames > 0 && firstFrame < fadeInFrames)
        gain = gain * firstFrame / fadeInFrames;
    // A fade-out longer than the region covers every block, as a long fade-in does.
    if (fadeOutFrames > 0 && firstFrame > regionFrames - fadeOutFrames) {
        int64_t left = regionFrames - firstFrame;
        gain = left > 0 ? gain * left / fadeOutFrames : 0;
    }
    return Gain{gain, double(gain)};
}

} // namespace

void ApplyEnvelope(const WaveFormat& wfx, const ClipEdits& edits, uint64_t regionLength,
                   uint64_t position, int32_t length, uint8_t* block)
{
    const uint32_t align = wfx.nBlockAlign;
    if (align == 0 || length <= 0)
        return;
    const int64_t frames = length / int64_t(align);
    const int64_t samples = frames * wfx.nChannels;

    const int64_t firstFrame = int64_t(position / align);
    const int64_t regionFrames = int64_t(regionLength / align);
    const int64_t fadeInFrames = int64_t(edits.feedIn) * wfx.nSamplesPerSec;
    const int64_t fadeOutFrames = int64_t(edits.feedOut) * wfx.nSamplesPerSec;

    const SampleLayout l = LayoutOf(wfx);
    // The reader refuses anything else.
    if (!FrameHoldsSamples(wfx))
        return;

    // The limiter, where it dips in this block: frame by frame, each frame's
    // gain (its fade's, stepped or smooth) times the limiter's.
    if (edits.limiter && frames > 0) {
        std::vector<float> dips(size_t(frames), 1.0f);
        if (LimiterGains(*edits.limiter, edits.level, uint64_t(firstFrame), size_t(frames), dips.data())) {
            const Fades fades{edits.level, fadeInFrames, fadeOutFrames, regionFrames};
            const Gain stepped = BlockGain(edits, fadeInFrames, fadeOutFrames, regionFrames, firstFrame);
            auto at = [&](int64_t i) {
                const Gain base = edits.smoothFades ? fades.AtFrame(firstFrame + i) : stepped;
                return Gain{int64_t(std::floor(double(base.whole) * dips[size_t(i)])),
                            base.exact * double(dips[size_t(i)])};
            };
            // One dispatch for the block: the gains change frame by frame here.
            WithCodec(l, [&](auto c) {
                int64_t runStart = 0;
                Gain run = at(0);
                for (int64_t i = 1; i <= frames; ++i) {
                    const Gain g = i < frames ? at(i) : Gain{};
                    if (i < frames && (l.isFloat ? g.exact == run.exact : g.whole == run.whole))
                        continue;
                    if (l.isFloat ? run.exact != 1000.0 : run.whole != 1000)
                        Scale(c, block + runStart * align, (i - runStart) * wfx.nChannels, run);
                    runStart = i;
                    run = g;
                }
            });
            return;
        }
    }

    if (edits.smoothFades && frames > 0) {
        const Fades fades{edits.level, fadeInFrames, fadeOutFrames, regionFrames};
        if (fades.InFadeIn(firstFrame) || fades.InFadeOut(firstFrame + frames - 1)) {
            RampFrames(wfx, l, fades, firstFrame, frames, block);
            return;
        }
    }

    ScaleRun(l, block, samples, BlockGain(edits, fadeInFrames, fadeOutFrames, regionFrames, firstFrame));
}

} // namespace kadrune
