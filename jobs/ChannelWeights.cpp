// SPDX-License-Identifier: MIT
#include "ChannelWeights.h"

#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

constexpr uint32_t kLowFrequency = 0x8;
constexpr uint32_t kBackLeft = 0x10, kBackRight = 0x20;
constexpr uint32_t kSideLeft = 0x200, kSideRight = 0x400;

// BS.1770-4 gives 1.41 to the channels at ear height between 60 and 120
// degrees off centre: the side pair, and the back pair where it is the only
// surround pair (5.1 "back", quad: placed at 110 degrees). With a side pair
// beside it the back pair is the rear one (135-150 degrees), counted as front
// channels are; so are back centre (180), the front-of-centre pair and every
// top channel, whatever its azimuth.
bool IsSurround(uint32_t speaker, uint32_t mask)
{
    if (speaker & (kSideLeft | kSideRight))
        return true;
    if (speaker & (kBackLeft | kBackRight))
        return (mask & (kSideLeft | kSideRight)) == 0;
    return false;
}

} // namespace

std::vector<ChannelWeight> ChannelWeightsOf(const WaveFormat& wfx)
{
    std::vector<ChannelWeight> out(wfx.nChannels, ChannelWeight::Front);
    const uint32_t all = ChannelMaskOf(wfx);
    uint32_t mask = all;
    for (size_t c = 0; c < out.size() && mask != 0; ++c) {
        const uint32_t speaker = mask & (~mask + 1);
        mask &= ~speaker;
        if (speaker & kLowFrequency)
            out[c] = ChannelWeight::Excluded;
        else if (IsSurround(speaker, all))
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
