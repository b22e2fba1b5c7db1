// SPDX-License-Identifier: MIT
#include "TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>

namespace kadrune {

namespace {

// ITU-R BS.1770-4 Annex 2, phases 0 and 1; phases 2 and 3 are their mirror
// images (the 48-tap filter is symmetric). Tap k multiplies the sample k
// steps back.
constexpr size_t kAnnexTaps = 12;
constexpr float kPhase0[kAnnexTaps] = {
    0.0017089843750f,  0.0109863281250f,  -0.0196533203125f, 0.0332031250000f,
    -0.0594482421875f, 0.1373291015625f,  0.9721679687500f,  -0.1022949218750f,
    0.0476074218750f,  -0.0266113281250f, 0.0148925781250f,  -0.0083007812500f};
constexpr float kPhase1[kAnnexTaps] = {
    -0.0291748046875f, 0.0292968750000f,  -0.0517578125000f, 0.0891113281250f,
    -0.1665039062500f, 0.4650878906250f,  0.7797851562500f,  -0.2003173828125f,
    0.1015625000000f,  -0.0582275390625f, 0.0330810546875f,  -0.0189208984375f};

constexpr int kSincTaps = 49;

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KADRUNE_AVX2 1
#endif

typedef float V8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V8 Load(const float* p)
{
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline V8 Abs(V8 v)
{
    return (V8)((I8)v & 0x7fffffff);
}

[[gnu::always_inline]] inline V8 Max(V8 a, V8 b)
{
    return a > b ? a : b;
}

// The largest |y| of P phases of T taps over count outputs; output j reads
// in[j .. j + T - 1]. V vectors of eight outputs at a time, so that V x P
// sums are in flight: one sum's taps wait on each other, and a few sums
// alone would leave the multipliers idle for most of each add's latency.
template <size_t P, int T>
[[gnu::always_inline]] inline float PhasePeak(const float* in, size_t count, const float* coef)
{
    constexpr size_t V = P >= 4 ? 2 : P == 3 ? 3 : 4;
    V8 peak = {};
    size_t j = 0;
    for (; j + 8 * V <= count; j += 8 * V) {
        V8 acc[V][P] = {};
#pragma GCC unroll 24
        for (int t = 0; t < T; ++t) {
            V8 x[V];
            for (size_t v = 0; v < V; ++v)
                x[v] = Load(in + j + 8 * v + size_t(t));
            for (size_t p = 0; p < P; ++p) {
                const float c = coef[p * T + size_t(t)];
                for (size_t v = 0; v < V; ++v)
                    acc[v][p] += c * x[v];
            }
        }
        for (size_t v = 0; v < V; ++v)
            for (size_t p = 0; p < P; ++p)
                peak = Max(peak, Abs(acc[v][p]));
    }
    for (; j + 8 <= count; j += 8) {
        V8 acc[P] = {};
#pragma GCC unroll 24
        for (int t = 0; t < T; ++t) {
            const V8 x = Load(in + j + size_t(t));
            for (size_t p = 0; p < P; ++p)
                acc[p] += coef[p * T + size_t(t)] * x;
        }
        for (size_t p = 0; p < P; ++p)
            peak = Max(peak, Abs(acc[p]));
    }
    float result = 0;
    for (int i = 0; i < 8; ++i)
        result = std::max(result, peak[i]);
    for (; j < count; ++j)
        for (size_t p = 0; p < P; ++p) {
            float y = 0;
            for (int t = 0; t < T; ++t)
                y += coef[p * T + size_t(t)] * in[j + size_t(t)];
            result = std::max(result, std::fabs(y));
        }
    return result;
}

// std::max's order with NaN keeps the compiler from vectorizing the plain
// loop, so the vectors are written out.
[[gnu::always_inline]] inline float MaxAbs(const float* in, size_t count)
{
    V8 peak = {};
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        peak = Max(peak, Abs(Load(in + i)));
    float result = 0;
    for (int l = 0; l < 8; ++l)
        result = std::max(result, peak[l]);
    for (; i < count; ++i)
        result = std::max(result, std::fabs(in[i]));
    return result;
}

using Kernel = float (*)(const float* in, size_t count, const float* coef);

template <int P, int T>
float Plain(const float* in, size_t count, const float* coef)
{
    return PhasePeak<P, T>(in, count, coef);
}

float PlainMaxAbs(const float* in, size_t count)
{
    return MaxAbs(in, count);
}

#ifdef KADRUNE_AVX2
// Chosen by what the processor has, not by its model name (which is what
// target_clones' "arch=" would test).
template <int P, int T>
__attribute__((target("avx2,fma"))) float Avx2(const float* in, size_t count, const float* coef)
{
    return PhasePeak<P, T>(in, count, coef);
}

__attribute__((target("avx2,fma"))) float Avx2MaxAbs(const float* in, size_t count)
{
    return MaxAbs(in, count);
}

#endif

// One output at a time: the reference the vector loops are tested against.
template <int P, int T>
float Scalar(const float* in, size_t count, const float* coef)
{
    float result = 0;
    for (size_t j = 0; j < count; ++j)
        for (int p = 0; p < P; ++p) {
            float y = 0;
            for (int t = 0; t < T; ++t)
                y += coef[p * T + t] * in[j + size_t(t)];
            result = std::max(result, std::fabs(y));
        }
    return result;
}

float ScalarMaxAbs(const float* in, size_t count)
{
    float peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(in[i]));
    return peak;
}

template <int P, int T>
Kernel Pick(Isa isa)
{
#ifdef KADRUNE_AVX2
    if (isa == Isa::Avx2 && IsaSupported(Isa::Avx2))
        return Avx2<P, T>;
#endif
    return isa == Isa::Scalar ? Scalar<P, T> : Plain<P, T>;
}

using MaxAbsKernel = float (*)(const float* in, size_t count);

MaxAbsKernel PickMaxAbs(Isa isa)
{
#ifdef KADRUNE_AVX2
    if (isa == Isa::Avx2 && IsaSupported(Isa::Avx2))
        return Avx2MaxAbs;
#endif
    return isa == Isa::Scalar ? ScalarMaxAbs : PlainMaxAbs;
}

} // namespace

CTruePeakMeter::CTruePeakMeter(unsigned channels, unsigned long sampleRate, TruePeakFilter filter,
                               Isa isa)
    : m_channels(channels)
{
    if (filter == TruePeakFilter::Annex2Table) {
        m_phases = 4;
        m_taps = kAnnexTaps;
        m_coef.resize(4 * kAnnexTaps);
        for (size_t t = 0; t < kAnnexTaps; ++t) {
            const size_t k = kAnnexTaps - 1 - t; // oldest sample first
            m_coef[0 * kAnnexTaps + t] = kPhase0[k];
            m_coef[1 * kAnnexTaps + t] = kPhase1[k];
            m_coef[2 * kAnnexTaps + t] = kPhase1[kAnnexTaps - 1 - k];
            m_coef[3 * kAnnexTaps + t] = kPhase0[kAnnexTaps - 1 - k];
        }
    } else {
        const unsigned factor = sampleRate < 96000 ? 4 : sampleRate < 192000 ? 2 : 1;
        m_phases = factor - 1;
        m_taps = factor > 1 ? (kSincTaps - 1) / factor : 0;
        m_coef.assign(size_t(m_phases) * m_taps, 0.0f);
        // Tap j of the oversampled filter feeds phase j % factor from the
        // sample j / factor steps back; phase 0 holds only the centre tap.
        for (int j = 0; j < kSincTaps && factor > 1; ++j) {
            const unsigned p = unsigned(j) % factor;
            if (p == 0)
                continue;
            const double m = double(j) - (kSincTaps - 1) / 2.0;
            const double x = m * std::numbers::pi / factor;
            const double window = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * j / (kSincTaps - 1)));
            const unsigned back = unsigned(j) / factor;
            m_coef[(p - 1) * m_taps + (m_taps - 1 - back)] = float(std::sin(x) / x * window);
        }
    }
    if (m_taps)
        m_history.assign(size_t(channels) * (m_taps - 1), 0.0f);
    m_kernel = m_phases == 4   ? Pick<4, 12>(isa)
               : m_phases == 3 ? Pick<3, 12>(isa)
                               : Pick<1, 24>(isa);
    m_maxAbs = PickMaxAbs(isa);
}

void CTruePeakMeter::Add(const float* frames, size_t count)
{
    const unsigned last = std::min(m_last, m_channels);
    if (count == 0 || m_first >= last)
        return;
    if (m_taps == 0 && m_first == 0 && last == m_channels) {
        m_samplePeak = std::max(m_samplePeak, m_maxAbs(frames, count * m_channels));
        return;
    }
    if (m_taps == 0) {
        for (size_t i = 0; i < count; ++i)
            for (unsigned c = m_first; c < last; ++c)
                m_samplePeak = std::max(m_samplePeak, std::fabs(frames[i * m_channels + c]));
        return;
    }
    const size_t history = m_taps - 1;
    // A stretch at a time, so the work buffer stays small whatever the block.
    constexpr size_t kStretch = 8192;
    m_work.resize(history + std::min(count, kStretch));
    float* work = m_work.data();
    for (size_t from = 0; from < count; from += kStretch) {
        const size_t n = std::min(kStretch, count - from);
        const float* in = frames + from * m_channels;
        for (unsigned c = m_first; c < last; ++c) {
            float* kept = m_history.data() + c * history;
            std::memcpy(work, kept, history * sizeof(float));
            for (size_t i = 0; i < n; ++i)
                work[history + i] = in[i * m_channels + c];
            m_samplePeak = std::max(m_samplePeak, m_maxAbs(work + history, n));
            m_truePeak = std::max(m_truePeak, m_kernel(work, n, m_coef.data()));
            std::memcpy(kept, work + n, history * sizeof(float));
        }
    }
}

void CTruePeakMeter::AddPeaksOver(const float* frames, size_t count, float threshold,
                                  uint64_t firstFrame, std::vector<LimiterPeak>& out)
{
    // The vector loop finds the stretches that pass; only those are looked
    // at output by output.
    constexpr size_t kLook = 64;
    const size_t history = m_taps ? m_taps - 1 : 0;
    m_work.resize(history + kLook);
    float* work = m_work.data();
    float peaks[kLook];
    for (size_t from = 0; from < count; from += kLook) {
        const size_t n = std::min(kLook, count - from);
        const float* in = frames + from * m_channels;
        bool passes = false;
        std::fill(peaks, peaks + n, 0.0f);
        for (unsigned c = 0; c < m_channels; ++c) {
            float* kept = history ? m_history.data() + c * history : nullptr;
            if (history)
                std::memcpy(work, kept, history * sizeof(float));
            for (size_t i = 0; i < n; ++i)
                work[history + i] = in[i * m_channels + c];
            const float sample = m_maxAbs(work + history, n);
            const float between = m_taps ? m_kernel(work, n, m_coef.data()) : 0.0f;
            m_samplePeak = std::max(m_samplePeak, sample);
            m_truePeak = std::max(m_truePeak, between);
            if (sample > threshold || between > threshold) {
                passes = true;
                for (size_t j = 0; j < n; ++j) {
                    peaks[j] = std::max(peaks[j], std::fabs(work[history + j]));
                    // Output j interpolates around work[j + taps / 2]: its frame.
                    const size_t at = std::min(n - 1, j + m_taps / 2 > history ? j + m_taps / 2 - history : 0);
                    for (unsigned p = 0; p < m_phases; ++p) {
                        float y = 0;
                        for (unsigned t = 0; t < m_taps; ++t)
                            y += m_coef[p * m_taps + t] * work[j + t];
                        peaks[at] = std::max(peaks[at], std::fabs(y));
                    }
                }
            }
            if (history)
                std::memcpy(kept, work + n, history * sizeof(float));
        }
        if (passes)
            for (size_t j = 0; j < n; ++j)
                if (peaks[j] > threshold)
                    out.push_back({firstFrame + from + j, peaks[j]});
    }
}

} // namespace kadrune
