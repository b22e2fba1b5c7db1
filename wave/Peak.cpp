// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include <cmath>
#include <cstring>

#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

// Full scale of a float peak: 1.0 is kept as 2^31.
constexpr double kFloatFullScale = 2147483648.0;

template <int Bytes>
int64_t PeakInt(const uint8_t* p, uint32_t samples, unsigned pad)
{
    int64_t peak = 0;
    for (uint32_t i = 0; i < samples; ++i, p += Bytes) {
        uint32_t u = 0;
        for (int b = 0; b < Bytes; ++b)
            u |= uint32_t(p[b]) << (8 * b);
        // Sign from the container's top bit, then down to the valid bits.
        int64_t s = int64_t(int32_t(u << (32 - 8 * Bytes))) >> (32 - 8 * Bytes + int(pad));
        int64_t m = s < 0 ? -s : s;
        if (m > peak)
            peak = m;
    }
    return peak;
}

template <typename T>
double PeakFloat(const uint8_t* p, uint32_t samples)
{
    double peak = 0;
    for (uint32_t i = 0; i < samples; ++i, p += sizeof(T)) {
        T s;
        std::memcpy(&s, p, sizeof(T));
        // NaN and infinity say nothing about the level.
        double m = std::fabs(double(s));
        if (std::isfinite(m) && m > peak)
            peak = m;
    }
    return peak;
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
    if (wfx.nBlockAlign == 0 || uint32_t(l.containerBytes) * wfx.nChannels > wfx.nBlockAlign)
        return 0;
    const uint32_t samples = bytes / wfx.nBlockAlign * wfx.nChannels;
    const unsigned pad = l.containerBytes * 8u > l.validBits ? l.containerBytes * 8u - l.validBits : 0;
    if (l.isFloat)
        return FloatPeakUnits(l.containerBytes == 8 ? PeakFloat<double>(buffer, samples)
                                                    : PeakFloat<float>(buffer, samples));
    int64_t peak = 0;
    if (l.containerBytes == 1) {
        for (uint32_t i = 0; i < samples; ++i) {
            int32_t m = int32_t(buffer[i]) - 128;
            m = m < 0 ? -m : m;
            if (m > peak)
                peak = m;
        }
        return peak;
    }
    if (l.containerBytes == 2 && pad == 0) {
        for (uint32_t i = 0; i < samples; ++i) {
            int32_t s = int16_t(uint16_t(buffer[2 * i] | (buffer[2 * i + 1] << 8)));
            int32_t m = s < 0 ? -s : s;
            if (m > peak)
                peak = m;
        }
        return peak;
    }
    switch (l.containerBytes) {
    case 2: return PeakInt<2>(buffer, samples, pad);
    case 3: return PeakInt<3>(buffer, samples, pad);
    case 4: return PeakInt<4>(buffer, samples, pad);
    default: return 0;
    }
}

int64_t CWaveFile::ScanPeak(IProgress& progress)
{
    if (m_nPeak >= 0)
        return m_nPeak;
    // The player shares the file handle and the delivered count; it must not
    // refill through our handle while we read.
    if (m_hWaveOut)
        Stop();
    if (!OpenData(m_strPath))
        return -1;
    const uint64_t length = RegionLength();
    CProgressScope scope(progress);
    if (!scope.Begin(m_strPath, length)) {
        CloseFile();
        return -1;
    }
    if (m_dwSkipIn > 0)
        m_hmmio->Seek(int64_t(m_dwSkipIn));

    uint8_t buffer[kPeakBlockSize];
    // Whole frames per read, so no block starts inside a frame.
    const uint32_t blockSize = BlockBytes(m_wfx, kPeakBlockSize);
    int64_t peak = 0;
    for (uint64_t pos = 0; pos < length; pos += blockSize) {
        uint32_t want = length - pos > blockSize ? blockSize : uint32_t(length - pos);
        int32_t got = m_hmmio->Read(buffer, int32_t(want));
        if (got <= 0)
            break;
        const int64_t m = PeakOfBlock(m_wfx, buffer, uint32_t(got));
        if (m > peak)
            peak = m;
        m_nPeak = peak;
        if (!scope.Step(pos)) {
            // Cancelled: no peak is known, and the level stays as it was.
            m_nPeak = -1;
            CloseFile();
            return -1;
        }
    }
    m_nPeak = peak;
    CloseFile();
    return m_nPeak;
}

void CWaveFile::Normalize(IProgress& progress)
{
    const SampleLayout l = LayoutOf(m_wfx);
    // Full scale: 2^(valid bits - 1) for integers; a float peak is already
    // counted against 2^31.
    const unsigned bits = l.isFloat ? 32u : l.validBits;
    int64_t peak = ScanPeak(progress);
    if (peak > 0 && bits >= 1 && bits <= 32) {
        int64_t fullScale = int64_t(1) << (bits - 1);
        // A peak a few steps above silence would ask for more than the level holds.
        int64_t level = fullScale * 1000 / peak;
        m_nLevel = int32_t(level > INT32_MAX ? INT32_MAX : level);
    }
}

} // namespace kadrune
