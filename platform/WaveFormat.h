// The PCM format record shared by the clip, its files and the output device.
#pragma once

#include <cstdint>

namespace kadrune {

constexpr uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0; // always 0 here
};

} // namespace kadrune
