// SPDX-License-Identifier: MIT
#include "KWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Set only for GNU-compatible compilers on x86, because the code under it needs their target
// attribute and __builtin_cpu_supports as well as the processor's control register.
#define KADRUNE_X86 1
#include <xmmintrin.h>
#endif

namespace kadrune {

namespace {

// -70 LUFS, the absolute gate, as an energy.
const double kAbsoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);

// Inverse of the formula behind kAbsoluteGate. The argument is a mean energy per frame, not a sum;
// 0 would give -infinity.
double EnergyToLoudness(double energy)
{
    return 10.0 * std::log10(energy) - 0.691;
}

// Four doubles whose operators work lane by lane. Where the target has no 32-byte registers the
// compiler splits each operation, so one source serves both vector kernels.
typedef double V4 __attribute__((vector_size(32)));

using Kernel = void (*)(const float* in, size_t frames, unsigned channels, unsigned lanes,
                        const double* b, const double* a, double* state, double* sums,
                        Isa& ran);

// One sample at a time, in libebur128's order of operations.
void ScalarFilter(const float* in, size_t frames, unsigned channels, unsigned, const double* b,
                  const double* a, double* state, double* sums, Isa& ran)
{
    ran = Isa::Scalar;
    for (unsigned c = 0; c < channels; ++c) {
        // Each channel owns four consecutive delays, newest first: channel 2 starts at state[8].
        double* v = state + 4 * c;
        // The step's sum runs on from the last call, so the figures do not
        // depend on where the blocks split the samples.
        double sum = sums[c];
        for (size_t i = 0; i < frames; ++i) {
            // Direct form II: the feedback half makes the new delay value v0, the feed-forward
            // half makes the output y from it. a[0] is 1 by construction and is not used.
            const double v0 =
                double(in[i * channels + c]) - a[1] * v[0] - a[2] * v[1] - a[3] * v[2] - a[4] * v[3];
            const double y = b[0] * v0 + b[1] * v[0] + b[2] * v[1] + b[3] * v[2] + b[4] * v[3];
            sum += y * y;
            v[3] = v[2];
            v[2] = v[1];
            v[1] = v[0];
            v[0] = v0;
        }
        sums[c] = sum;
    }
}

// Four channels in the lanes of one vector, N of them real. Only v1 feeds
// the next sample at once, so its term comes last: one multiply-add of
// latency per frame.
template <unsigned N>
[[gnu::always_inline]] inline void FilterGroup(const float* in, size_t frames, unsigned channels,
                                               const double* b, const double* a, double* state,
                                               double* sums)
{
    // The state is stored channel by channel but filtered delay by delay, so it is transposed on
    // the way in and back on the way out. All four lanes are loaded even when N is less, which is
    // why the state is sized by lanes and not by channels.
    V4 v1, v2, v3, v4, sum = {};
    for (unsigned l = 0; l < N; ++l)
        sum[l] = sums[l];
    for (int l = 0; l < 4; ++l) {
        v1[l] = state[4 * l + 0];
        v2[l] = state[4 * l + 1];
        v3[l] = state[4 * l + 2];
        v4[l] = state[4 * l + 3];
    }
    const double a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
    const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4];
    for (size_t i = 0; i < frames; ++i) {
        // Spare lanes stay zero. With three channels, a fourth load would take the next frame's
        // first sample, or run past the buffer on the last frame.
        V4 x = {};
        for (unsigned l = 0; l < N; ++l)
            x[l] = double(in[i * channels + l]);
        const V4 t = x - a4 * v4 - a3 * v3 - a2 * v2;
        const V4 v0 = t - a1 * v1;
        const V4 y = b0 * v0 + b1 * v1 + b2 * v2 + b3 * v3 + b4 * v4;
        sum += y * y;
        // Oldest delay first; the other order would copy v0 into all of them.
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = v0;
    }
    for (unsigned l = 0; l < N; ++l) {
        state[4 * l + 0] = v1[l];
        state[4 * l + 1] = v2[l];
        state[4 * l + 2] = v3[l];
        state[4 * l + 3] = v4[l];
        sums[l] = sum[l];
    }
}

// Inlined by force, like FilterGroup, so that the body is compiled with the instruction set of the
// kernel that calls it. As a function of its own it would get the baseline instructions.
[[gnu::always_inline]] inline void VectorFilter(const float* in, size_t frames, unsigned channels,
                                                unsigned lanes, const double* b, const double* a,
                                                double* state, double* sums)
{
    // Takes the channels four at a time. Six channels have eight lanes: the first group filters
    // channels 0 to 3, the second starts at c0 = 4 with n = 2, state + 16 and sums + 4. The full
    // channel count is still passed on, as the stride from frame to frame.
    for (unsigned c0 = 0; c0 < lanes; c0 += 4) {
        const unsigned n = std::min(4u, channels - c0);
        const float* first = in + c0;
        double* s = state + 4 * c0;
        double* sum = sums + c0;
        switch (n) {
        case 1: FilterGroup<1>(first, frames, channels, b, a, s, sum); break;
        case 2: FilterGroup<2>(first, frames, channels, b, a, s, sum); break;
        case 3: FilterGroup<3>(first, frames, channels, b, a, s, sum); break;
        default: FilterGroup<4>(first, frames, channels, b, a, s, sum); break;
        }
    }
}

void Sse2Filter(const float* in, size_t frames, unsigned channels, unsigned lanes, const double* b,
                const double* a, double* state, double* sums, Isa& ran)
{
    ran = Isa::Sse2;
    VectorFilter(in, frames, channels, lanes, b, a, state, sums);
}

#ifdef KADRUNE_X86
// May run only where the processor has both AVX2 and FMA; the meter's constructor sees to that
// before KernelFor can choose it.
__attribute__((target("avx2,fma"))) void Avx2Filter(const float* in, size_t frames,
                                                    unsigned channels, unsigned lanes,
                                                    const double* b, const double* a,
                                                    double* state, double* sums, Isa& ran)
{
    ran = Isa::Avx2;
    VectorFilter(in, frames, channels, lanes, b, a, state, sums);
}
#endif

Kernel KernelFor(Isa isa)
{
#ifdef KADRUNE_X86
    if (isa == Isa::Avx2)
        return Avx2Filter;
    if (isa == Isa::Sse2)
        return Sse2Filter;
#else
    if (isa != Isa::Scalar)
        return Sse2Filter; // plain vector code, whatever the target makes of it
#endif
    return ScalarFilter;
}

// Tiny states flushed to zero: a filter ringing out in silence would
// otherwise crawl through subnormal numbers.
class FlushDenormals {
public:
#ifdef KADRUNE_X86
    // Sets two bits of the SSE control register: 0x8000 flushes subnormal results to zero, 0x0040
    // reads subnormal inputs as zero. The register belongs to the thread, so the destructor puts
    // the caller's setting back.
    FlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
#endif
};

} // namespace

bool IsaSupported(Isa isa)
{
#ifdef KADRUNE_X86
    // Both are asked for, since Avx2Filter is compiled to use both.
    if (isa == Isa::Avx2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return true; // SSE2 is the x86-64 baseline
#else
    return isa != Isa::Avx2;
#endif
}

Isa BestIsa()
{
    // The processor is queried on the first call and the answer kept for later ones.
    static const Isa best = IsaSupported(Isa::Avx2) ? Isa::Avx2 : Isa::Sse2;
    return best;
}

// Five channels give (5 + 3) / 4 * 4 = 8 lanes; a rate of 11025 gives a step of 11030 / 10 = 1103
// frames. Members are initialized in the order the class declares them, so m_weights must stay
// declared after m_channels and m_lanes, which read the vector's size before it is moved away.
CKWeightedMeter::CKWeightedMeter(unsigned long sampleRate, std::vector<double> weights, Isa isa)
    : m_channels(unsigned(weights.size())),
      m_lanes((unsigned(weights.size()) + 3) / 4 * 4),
      m_step((sampleRate + 5) / 10),
      m_weights(std::move(weights)),
      m_isa(isa)
{
    // The high-shelf pre-filter and the RLB high-pass, designed for the rate
    // by the bilinear transform and multiplied into one fourth-order filter.
    const double rate = double(sampleRate);
    double f0 = 1681.974450955533;
    const double g = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, g / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    // Both sections are divided by their leading denominator term, which makes a[0] of the product
    // exactly 1, as the kernels assume.
    const double a0 = 1.0 + k / q + k * k;
    const double pb[3] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                          (vh - vb * k / q + k * k) / a0};
    const double pa[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(std::numbers::pi * f0 / rate);
    const double rb[3] = {1.0, -2.0, 1.0};
    const double ra[3] = {1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k),
                          (1.0 - k / q + k * k) / (1.0 + k / q + k * k)};
    // Multiplying two polynomials: every pair of terms adds to the coefficient of their summed
    // order, so two sets of three make five. It relies on m_b and m_a starting at zero.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m_b[i + j] += pb[i] * rb[j];
            m_a[i + j] += pa[i] * ra[j];
        }
    m_state.assign(size_t(m_lanes) * 4, 0.0);
    m_sums.assign(m_lanes, 0.0);
    if (m_isa == Isa::Avx2 && !IsaSupported(Isa::Avx2))
        m_isa = Isa::Sse2;
}

// Cuts the input at step boundaries, however the caller splits it. With a step of 4410 and 4000
// frames done, 1000 more are filtered as 410, then EndStep, then 590. An unfinished step waits in
// m_sums and counts in no block until later calls complete it.
void CKWeightedMeter::Add(const float* frames, size_t count)
{
    if (m_channels == 0)
        return;
    FlushDenormals flush;
    const Kernel kernel = KernelFor(m_isa);
    while (count > 0) {
        const size_t n = std::min(count, m_step - m_inStep);
        kernel(frames, n, m_channels, m_lanes, m_b, m_a, m_state.data(), m_sums.data(), m_ran);
        frames += n * m_channels;
        count -= n;
        m_inStep += n;
        if (m_inStep == m_step)
            EndStep();
    }
}

// Only the sums are cleared here; the filter state runs on, so a step boundary leaves no trace in
// the signal. The weights are applied now, once per step, instead of to every sample.
void CKWeightedMeter::EndStep()
{
    double energy = 0;
    for (unsigned c = 0; c < m_channels; ++c)
        energy += m_weights[c] * m_sums[c];
    std::fill(m_sums.begin(), m_sums.end(), 0.0);
    m_inStep = 0;
    m_steps.push_back(energy);
    ++m_stepCount;
    // Blocks end on every step from the fourth; short-term blocks on the
    // thirtieth and every tenth after it.
    auto last = [&](size_t n) {
        // Mean weighted energy per frame over the newest n steps: at 48000 Hz, last(4) divides by
        // 4 * 4800 = 19200. m_steps must hold at least n entries.
        double sum = 0;
        for (size_t i = m_steps.size() - n; i < m_steps.size(); ++i)
            sum += m_steps[i];
        return sum / double(n * m_step);
    };
    if (m_stepCount >= 4) {
        const double block = last(4);
        if (block >= kAbsoluteGate)
            m_blocks.push_back(block);
    }
    // Tested on m_stepCount, which keeps counting, because m_steps is cut short below.
    if (m_stepCount >= 30 && (m_stepCount - 30) % 10 == 0) {
        const double block = last(30);
        if (block >= kAbsoluteGate)
            m_shortTerm.push_back(block);
    }
    // The longest window needs 30 steps. Waiting for 64 before trimming means one erase per 34
    // steps instead of one per step.
    if (m_steps.size() >= 64)
        m_steps.erase(m_steps.begin(), m_steps.end() - 30);
}

// Two passes over the pooled blocks: the first finds the mean that sets the relative gate, the
// second averages the blocks at or above it. Energies are averaged, not decibels, and a longer
// clip weighs more through its larger number of blocks.
double CKWeightedMeter::IntegratedOf(const std::vector<const CKWeightedMeter*>& meters)
{
    double sum = 0;
    size_t count = 0;
    for (const CKWeightedMeter* m : meters) {
        for (double e : m->m_blocks)
            sum += e;
        count += m->m_blocks.size();
    }
    if (count == 0)
        return -HUGE_VAL;
    const double relative = sum / double(count) * 0.1; // -10 LU
    double gated = 0;
    size_t above = 0;
    for (const CKWeightedMeter* m : meters)
        for (double e : m->m_blocks)
            if (e >= relative) {
                gated += e;
                ++above;
            }
    if (above == 0)
        return -HUGE_VAL;
    return EnergyToLoudness(gated / double(above));
}

double CKWeightedMeter::Range() const
{
    if (m_shortTerm.empty())
        return 0.0;
    // Sorted as a copy, because the meter may still be fed and the method is const.
    std::vector<double> v = m_shortTerm;
    std::sort(v.begin(), v.end());
    double mean = 0;
    for (double e : v)
        mean += e;
    mean /= double(v.size());
    const double relative = mean * 0.01; // -20 LU
    const auto first = std::lower_bound(v.begin(), v.end(), relative);
    const size_t n = size_t(v.end() - first);
    if (n == 0)
        return 0.0;
    // The 95th and 10th percentiles at the nearest rank: with n = 20 the indices are 18.55 and
    // 2.4, cut to 18 and 2. A single block gives index 0 twice and so a range of 0.
    const double high = first[ptrdiff_t(double(n - 1) * 0.95 + 0.5)];
    const double low = first[ptrdiff_t(double(n - 1) * 0.1 + 0.5)];
    return EnergyToLoudness(high) - EnergyToLoudness(low);
}

} // namespace kadrune
