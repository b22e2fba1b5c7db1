// SPDX-License-Identifier: MIT
#include "Ebur128Reference.h"

#include <algorithm>
#include <ebur128.h>

#include "jobs/ChannelWeights.h"

namespace kadrune {

namespace {

// Measures loudness with libebur128 behind the ILoudnessReference interface. Begin creates the
// library state and sets the channel weights, Add feeds it interleaved float frames, and Finish
// reads the results out. Add and Finish need a Begin that returned true, since they use the state
// unchecked. The object owns that state until it is destroyed.
class CEbur128Reference final : public ILoudnessReference {
public:
    ~CEbur128Reference() override
    {
        if (st_)
            ebur128_destroy(&st_);
    }

    bool Begin(const WaveFormat& wfx) override
    {
        channels_ = wfx.nChannels;
        // The library answers a query only if its mode was requested here, so each value Finish
        // reads needs its flag.
        st_ = ebur128_init(channels_, wfx.nSamplesPerSec,
                           EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK |
                               EBUR128_MODE_TRUE_PEAK);
        if (!st_)
            return false;
        // Each channel's speaker weight; its own default goes by the
        // channel's place in the frame.
        const std::vector<ChannelWeight> weights = ChannelWeightsOf(wfx);
        for (size_t c = 0; c < weights.size(); ++c) {
            // For a 5.1 mask of 0x3F, channel 3 becomes unused, channels 4 and 5 surround, and the
            // rest keep this default of weight 1.0.
            int channel = EBUR128_LEFT;
            if (weights[c] == ChannelWeight::Surround)
                channel = EBUR128_LEFT_SURROUND;
            else if (weights[c] == ChannelWeight::Excluded)
                channel = EBUR128_UNUSED;
            if (ebur128_set_channel(st_, unsigned(c), channel) != EBUR128_SUCCESS)
                return false;
        }
        return true;
    }

    void Add(const float* samples, size_t frames) override
    {
        ebur128_add_frames_float(st_, samples, frames);
    }

    bool Finish(LoudnessInfo& m) override
    {
        if (ebur128_loudness_global(st_, &m.integrated) != EBUR128_SUCCESS ||
            ebur128_loudness_range(st_, &m.range) != EBUR128_SUCCESS)
            return false;
        // The peaks are linear and the loudest channel wins: 0.5 and 0.8 give 0.8. The maximum
        // also includes what m already held, and a channel whose query fails is passed over.
        for (unsigned c = 0; c < channels_; ++c) {
            double sp = 0, tp = 0;
            if (ebur128_sample_peak(st_, c, &sp) == EBUR128_SUCCESS)
                m.samplePeak = std::max(m.samplePeak, sp);
            if (ebur128_true_peak(st_, c, &tp) == EBUR128_SUCCESS)
                m.truePeak = std::max(m.truePeak, tp);
        }
        return true;
    }

private:
    ebur128_state* st_ = nullptr;
    unsigned channels_ = 0;
};

} // namespace

std::unique_ptr<ILoudnessReference> MakeEbur128Reference()
{
    return std::make_unique<CEbur128Reference>();
}

} // namespace kadrune
