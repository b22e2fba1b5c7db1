// SPDX-License-Identifier: MIT
// The documented channel matrices of a format conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WaveFormat.h"

namespace kadrune {

// out[o] = sum over i of gain[o][i] * in[i], frame by frame:
//   stereo to mono    M = (L + R) / 2
//   mono to stereo    L = R = M
//   5.1 to stereo     ITU-R BS.775: L = FL + C/sqrt2 + Ls/sqrt2, R = FR + C/sqrt2 + Rs/sqrt2,
//                     LFE dropped (FL FR FC LFE BL BR, or SL SR for the surrounds)
// The same count is no matrix at all.
struct ChannelMatrix {
    static constexpr uint16_t kMaxIn = 6;
    static constexpr uint16_t kMaxOut = 2;
    uint16_t in = 0;
    uint16_t out = 0;
    bool identity = true;
    // Sums or scales, so integer samples may come off their grid.
    bool mixes = false;
    double gain[kMaxOut][kMaxIn] = {};
};

// The matrix from src's channels to `channels`; false with the reason when
// there is no documented one.
bool MatrixFor(const WaveFormat& src, uint16_t channels, ChannelMatrix& m, std::string* why);

// frames frames of m.in interleaved channels into m.out interleaved ones.
void Mix(const ChannelMatrix& m, const double* in, double* out, size_t frames);

} // namespace kadrune
