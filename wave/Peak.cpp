// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include <cmath>
#include <memory>

#include "wave/SampleCodec.h"

namespace kadrune {

namespace {

// Full scale of a float peak: 1.0 is kept as 2^31.
constexpr double kFloatFullScale = 2147483648.0;

template <typename T>
double PeakFloat(FloatCodec<T> c, const uint8_t* p, uint32_t samples)
{
    double peak = 0;
    for (uint32_t i = 0; i < samples; ++i, p += sizeof(T)) {
        // NaN and infinity say nothing about the level.
        double m = std::fabs(c.Load(p));
        if (std::isfinite(m) && m > peak)
            peak = m;
    }
    return peak;
}

// The extremes rather than the magnitudes, taken on the containers as they
// lie: SSE2 has the minimum and maximum of 16-bit and of unsigned 8-bit
// lanes, so these loops vectorize without widening (and -32768 needs no
// absolute value); the peak comes at the end.
template <int Bytes>
inline __attribute__((always_inline)) void Range(IntCodec<Bytes> c, const uint8_t* p, uint32_t samples,
                                                 int32_t& lo, int32_t& hi)
{
    using Raw = typename IntCodec<Bytes>::Raw;
    Raw mn = c.FromValue(0), mx = mn;
    // A size_t index: a 32-bit one could wrap in 2 * i, which keeps the
    // loop from vectorizing.
    for (size_t i = 0; i < samples; ++i) {
        const Raw s = c.LoadRaw(p + Bytes * i);
        mn = s < mn ? s : mn;
        mx = s > mx ? s : mx;
    }
    lo = c.Value(mn);
    hi = c.Value(mx);
}

using RangeFn = void (*)(const uint8_t*, uint32_t, int32_t&, int32_t&);

void Range16Plain(const uint8_t* p, uint32_t n, int32_t& lo, int32_t& hi) { Range(IntCodec<2>{}, p, n, lo, hi); }
void Range8Plain(const uint8_t* p, uint32_t n, int32_t& lo, int32_t& hi) { Range(IntCodec<1>{}, p, n, lo, hi); }

#if defined(__x86_64__)
// The build stays at the x86-64 baseline; twice the lanes where the
// processor has them.
__attribute__((target("avx2"))) void Range16Avx2(const uint8_t* p, uint32_t n, int32_t& lo, int32_t& hi)
{
    Range(IntCodec<2>{}, p, n, lo, hi);
}
__attribute__((target("avx2"))) void Range8Avx2(const uint8_t* p, uint32_t n, int32_t& lo, int32_t& hi)
{
    Range(IntCodec<1>{}, p, n, lo, hi);
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
const RangeFn kRange16 = kHasAvx2 ? Range16Avx2 : Range16Plain;
const RangeFn kRange8 = kHasAvx2 ? Range8Avx2 : Range8Plain;
#else
const RangeFn kRange16 = Range16Plain;
const RangeFn kRange8 = Range8Plain;
#endif

int64_t PeakOf(int32_t lo, int32_t hi)
{
    return -int64_t(lo) > hi ? -int64_t(lo) : int64_t(hi);
}

int64_t PeakOfRange(RangeFn range, const uint8_t* p, uint32_t samples)
{
    int32_t lo = 0, hi = 0;
    range(p, samples, lo, hi);
    return PeakOf(lo, hi);
}

int64_t FloatPeakUnits(double peak)
{
    double units = std::ceil(peak * kFloatFullScale);
    return units >= 9.2e18 ? INT64_MAX : int64_t(units);
}

} // namespace

int64_t PeakOfBlock(const WaveFormat& wfx, const uint8_t* buffer, uint32_t bytes)
{
    const SampleLayout l = LayoutOf(wfx);
    if (!FrameHoldsSamples(wfx))
        return 0;
    const uint32_t samples = bytes / wfx.nBlockAlign * wfx.nChannels;
    int64_t peak = 0;
    WithCodec(l, [&](auto c) {
        using C = decltype(c);
        if constexpr (C::kFloat) {
            peak = FloatPeakUnits(PeakFloat(c, buffer, samples));
        } else if constexpr (C::kBytes == 1) {
            peak = PeakOfRange(kRange8, buffer, samples);
        } else {
            if (C::kBytes == 2 && c.pad == 0) {
                peak = PeakOfRange(kRange16, buffer, samples);
            } else {
                int32_t lo = 0, hi = 0;
                Range(c, buffer, samples, lo, hi);
                peak = PeakOf(lo, hi);
            }
        }
    });
    return peak;
}

int64_t CWaveFile::ScanPeak(IProgress& progress)
{
    if (m_nPeak >= 0)
        return m_nPeak;
    // What plays is heard at the level the scan is about to change.
    Stop();
    CRegionReader reader;
    m_lastError = reader.Open(Snapshot());
    if (!m_lastError)
        return -1;
    const uint64_t length = RegionLength();
    const WaveFormat& m_wfx = m_id.wfx;
    CProgressScope scope(progress);
    if (!scope.Begin(m_id.path, length))
        return -1;

    // Whole frames per block, so no block starts inside a frame; the file
    // is read many blocks at a time, and each block still gets its step.
    const uint32_t blockSize = BlockBytes(m_wfx, kPeakBlockSize);
    const uint32_t readSize = blockSize * (kPeakReadSize / blockSize);
    // One buffer per thread for every scan: a list of many files is scanned
    // without allocating (and faulting in) a new one each time.
    thread_local std::unique_ptr<uint8_t[]> buffer;
    if (!buffer)
        buffer = std::make_unique<uint8_t[]>(kPeakReadSize);
    int64_t peak = 0;
    for (uint64_t pos = 0; pos < length;) {
        const uint32_t want = length - pos > readSize ? readSize : uint32_t(length - pos);
        const int32_t got = reader.Read(buffer.get(), want);
        if (got <= 0)
            break;
        for (uint32_t at = 0; at < uint32_t(got); at += blockSize, pos += blockSize) {
            const uint32_t n = uint32_t(got) - at < blockSize ? uint32_t(got) - at : blockSize;
            const int64_t m = PeakOfBlock(m_wfx, buffer.get() + at, n);
            if (m > peak)
                peak = m;
            m_nPeak = peak;
            // A stop leaves the clip unmeasured: a part's peak would set
            // a wrong level.
            if (!scope.Step(pos)) {
                m_nPeak = -1;
                return -1;
            }
        }
        if (uint32_t(got) < want)
            break;
    }
    m_nPeak = peak;
    return m_nPeak;
}

void CWaveFile::Normalize(IProgress& progress)
{
    const SampleLayout l = LayoutOf(m_id.wfx);
    // Full scale: 2^(valid bits - 1) for integers; a float peak is already
    // counted against 2^31.
    const unsigned bits = l.isFloat ? 32u : l.validBits;
    int64_t peak = ScanPeak(progress);
    if (peak > 0 && bits >= 1 && bits <= 32) {
        int64_t fullScale = int64_t(1) << (bits - 1);
        // A peak a few steps above silence would ask for more than the level holds.
        int64_t level = fullScale * 1000 / peak;
        SetLevel(int32_t(level > INT32_MAX ? INT32_MAX : level));
    }
}

} // namespace kadrune
