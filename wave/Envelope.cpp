#include "WaveFile.h"

namespace kadrune {

void CWaveFile::ApplyEnvelope(uint32_t position, int32_t length, uint8_t* block) const
{
    const uint32_t align = m_wfx.nBlockAlign;
    if (align == 0 || length <= 0)
        return;
    const int64_t frames = length / int64_t(align);
    const int64_t samples = frames * m_wfx.nChannels;

    const int64_t firstFrame = position / align;
    const int64_t regionFrames = RegionLength() / align;
    const int64_t fadeInFrames = int64_t(m_nFeedIn) * m_wfx.nSamplesPerSec;
    const int64_t fadeOutFrames = int64_t(m_nFeedOut) * m_wfx.nSamplesPerSec;

    // The gain is fixed per block, from its first frame.
    int64_t gain = m_nLevel;
    if (fadeInFrames > 0 && firstFrame < fadeInFrames)
        gain = gain * firstFrame / fadeInFrames;
    // A fade-out longer than the region covers every block, as a long fade-in does.
    if (fadeOutFrames > 0 && firstFrame > regionFrames - fadeOutFrames) {
        int64_t left = regionFrames - firstFrame;
        gain = left > 0 ? gain * left / fadeOutFrames : 0;
    }
    if (gain == 1000)
        return;

    if (m_wfx.wBitsPerSample == 8) {
        for (int64_t i = 0; i < samples; ++i) {
            int64_t v = (int64_t(block[i]) - 128) * gain / 1000;
            if (v < -128)
                v = -128;
            else if (v > 127)
                v = 127;
            block[i] = uint8_t(v + 128);
        }
    } else if (m_wfx.wBitsPerSample == 16) {
        for (int64_t i = 0; i < samples; ++i) {
            uint8_t* p = block + 2 * i;
            int64_t s = int16_t(uint16_t(p[0] | (p[1] << 8)));
            int64_t v = s * gain / 1000;
            if (v < -32768)
                v = -32768;
            else if (v > 32767)
                v = 32767;
            uint16_t u = uint16_t(int16_t(v));
            p[0] = uint8_t(u);
            p[1] = uint8_t(u >> 8);
        }
    }
}

} // namespace kadrune
