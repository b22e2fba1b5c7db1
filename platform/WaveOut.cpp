// SPDX-License-Identifier: MIT
#include "WaveOut.h"

#include <climits>

namespace kadrune {

bool IsPlayableFormat(const WaveFormat& f)
{
    const bool pcm = f.wFormatTag == kWaveFormatPcm &&
                     (f.wBitsPerSample == 8 || f.wBitsPerSample == 16 || f.wBitsPerSample == 32);
    const bool flt = f.wFormatTag == kWaveFormatIeeeFloat && f.wBitsPerSample == 32;
    if (!pcm && !flt)
        return false;
    if (f.nChannels < 1 || f.nChannels > UINT8_MAX)
        return false;
    // The device takes the bytes as they lie: no padding inside a frame.
    if (f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8))
        return false;
    return f.nSamplesPerSec > 0 && f.nSamplesPerSec <= INT_MAX;
}

} // namespace kadrune
