// SPDX-License-Identifier: MIT
#include "ChannelMatrix.h"

#include <cmath>
#include <cstdio>

#include "wave/SampleFormat.h"

namespace kadrune {

// Chooses the gains that turn one channel count into another and applies them to interleaved
// frames. MatrixFor fills a ChannelMatrix from the source's count and mask, and Mix then runs it
// over blocks of samples. Equal counts leave identity set and the gains at zero, so a caller must
// test identity and skip Mix, which would give silence. A pair with no matrix returns false with m
// already overwritten.
bool MatrixFor(const WaveFormat& src, uint16_t channels, ChannelMatrix& m, std::string* why)
{
    m = ChannelMatrix{};
    m.in = src.nChannels;
    m.out = channels;
    if (channels == src.nChannels)
        return true;
    m.identity = false;
    const uint32_t mask = ChannelMaskOf(src);
    if (src.nChannels == 2 && channels == 1) {
        m.gain[0][0] = m.gain[0][1] = 0.5;
        // Samples 1 and 2 give 1.5, which is off the integer grid, so NeedsDither has to know.
        m.mixes = true;
        return true;
    }
    if (src.nChannels == 1 && channels == 2) {
        m.gain[0][0] = m.gain[1][0] = 1.0;
        return true;
    }
    // 5.1 as its mask names it: the channels lie in the order of the bits.
    if (src.nChannels == 6 && channels == 2 && (mask == 0x3F || mask == 0x60F)) {
        const double k = M_SQRT1_2; // -3 dB
        m.gain[0][0] = 1.0;         // FL
        m.gain[1][1] = 1.0;         // FR
        m.gain[0][2] = m.gain[1][2] = k; // FC
        m.gain[0][4] = k;           // BL or SL
        m.gain[1][5] = k;           // BR or SR
        // The gains are not scaled down: three full-scale inputs reach 1 + 0.707 + 0.707 = 2.414,
        // which Encode clips for integer output.
        m.mixes = true;
        return true;
    }
    if (why) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", unsigned(mask));
        *why = "no channel matrix from " + std::to_string(src.nChannels) + " channels (" + hex +
               ") to " + std::to_string(channels) +
               ": only stereo to mono, mono to stereo and 5.1 to stereo";
    }
    return false;
}

void Mix(const ChannelMatrix& m, const double* in, double* out, size_t frames)
{
    const unsigned ni = m.in, no = m.out;
    // The two short forms ignore m.gain, so a gain changed in MatrixFor must change here too.
    if (m.in == 2 && m.out == 1) {
        for (size_t f = 0; f < frames; ++f)
            out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5;
        return;
    }
    if (m.in == 1 && m.out == 2) {
        for (size_t f = 0; f < frames; ++f)
            out[2 * f] = out[2 * f + 1] = in[f];
        return;
    }
    for (size_t f = 0; f < frames; ++f)
        for (unsigned o = 0; o < no; ++o) {
            double s = 0;
            for (unsigned i = 0; i < ni; ++i)
                s += m.gain[o][i] * in[ni * f + i];
            out[no * f + o] = s;
        }
}

} // namespace kadrune
