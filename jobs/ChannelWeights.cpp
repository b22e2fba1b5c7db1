// SPDX-License-Identifier: MIT
#include "ChannelWeights.h"

#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

constexpr uint32_t kLowFrequency = 0x8;
// Back left and right, back centre, side left and right, top back left,
// centre and right.
constexpr uint32_t kSurround = 0x10 | 0x20 | 0x100 | 0x200 | 0x400 | 0x8000 | 0x10000 | 0x20000;

} // namespace

std::vector<ChannelWeight> ChannelWeightsOf(const WaveFormat& wfx)
{
    std::vector<ChannelWeight> out(wfx.nChannels, ChannelWeight::Front);
    uint32_t mask = ChannelMaskOf(wfx);
    for (size_t c = 0; c < out.size() && mask != 0; ++c) {
        const uint32_t speaker = mask & (~mask + 1);
        mask &= ~speaker;
        if (speaker & kLowFrequency)
            out[c] = ChannelWeight::Excluded;
        else if (speaker & kSurround)
            out[c] = ChannelWeight::Surround;
    }
    return out;
}

double WeightFactor(ChannelWeight w)
{
    switch (w) {
    case ChannelWeight::Front: return 1.0;
    case ChannelWeight::Surround: return 1.41;
    case ChannelWeight::Excluded: return 0.0;
    }
    return 1.0;
}

} // namespace kadrune
