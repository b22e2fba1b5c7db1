// SPDX-License-Identifier: MIT
// How much each channel of a frame counts in loudness (BS.1770-4): by the
// position of the speaker its layout names, not by its place in the frame
// (the table is in the README).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WaveFormat.h"

namespace kadrune {

enum class ChannelWeight {
    Front,    // 1.0: front, centre, rear (over 120 degrees), top and unknown positions
    Surround, // 1.41 (+1.5 dB): ear height, 60 to 120 degrees off centre
    Excluded, // 0: low-frequency effects
};

// One weight per channel, from ChannelMaskOf (the header's mask, or the
// usual layout of the count). A channel the mask names no speaker for
// counts as front.
std::vector<ChannelWeight> ChannelWeightsOf(const WaveFormat& wfx);

// The factor BS.1770 gives a weight: 1.0, 1.41 or 0.
double WeightFactor(ChannelWeight w);

} // namespace kadrune
