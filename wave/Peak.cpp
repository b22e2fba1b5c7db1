#include "WaveFile.h"

namespace kadrune {

int32_t CWaveFile::ScanPeak(IProgress& progress)
{
    if (m_nPeak >= 0)
        return m_nPeak;
    // The player shares the file handle and the delivered count; it must not
    // refill through our handle while we read.
    if (m_hWaveOut)
        Stop();
    if (!OpenData(m_strPath))
        return -1;
    const uint32_t length = RegionLength();
    CProgressScope scope(progress);
    if (!scope.Begin(m_strPath, length)) {
        CloseFile();
        return -1;
    }
    if (m_dwSkipIn > 0)
        m_hmmio->Seek(m_dwSkipIn);

    uint8_t buffer[kPeakBlockSize];
    const uint32_t align = m_wfx.nBlockAlign;
    const uint32_t channels = m_wfx.nChannels;
    int32_t peak = 0;
    for (uint32_t pos = 0; pos < length; pos += kPeakBlockSize) {
        uint32_t want = length - pos > kPeakBlockSize ? kPeakBlockSize : length - pos;
        int32_t got = m_hmmio->Read(buffer, int32_t(want));
        if (got <= 0)
            break;
        uint32_t samples = uint32_t(got) / align * channels;
        if (m_wfx.wBitsPerSample == 8) {
            for (uint32_t i = 0; i < samples; ++i) {
                int32_t m = int32_t(buffer[i]) - 128;
                m = m < 0 ? -m : m;
                if (m > peak)
                    peak = m;
            }
        } else if (m_wfx.wBitsPerSample == 16) {
            for (uint32_t i = 0; i < samples; ++i) {
                int32_t s = int16_t(uint16_t(buffer[2 * i] | (buffer[2 * i + 1] << 8)));
                int32_t m = s < 0 ? -s : s;
                if (m > peak)
                    peak = m;
            }
        }
        m_nPeak = peak;
        scope.Step(pos);
    }
    m_nPeak = peak;
    CloseFile();
    return m_nPeak;
}

void CWaveFile::Normalize(IProgress& progress)
{
    const uint16_t bits = m_wfx.wBitsPerSample;
    int32_t peak = ScanPeak(progress);
    if (peak > 0 && bits >= 1 && bits <= 32) {
        int64_t fullScale = int64_t(1) << (bits - 1);
        m_nLevel = int32_t(fullScale * 1000 / peak);
    }
}

} // namespace kadrune
