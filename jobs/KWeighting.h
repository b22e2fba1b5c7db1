// SPDX-License-Identifier: MIT
// Loudness to ITU-R BS.1770-4 with the gates of EBU R128 and Tech 3342:
// the K-weighting filter run on all channels at once in vector registers
// (SSE2, or AVX2 and FMA when the processor has them), its squares summed
// per 100 ms step, and the gating done on those sums. The filter, the block
// timing and the gates are those of libebur128, so the figures agree with it
// (the tests compare them).
#pragma once

#include <cstddef>
#include <vector>

namespace kadrune {

// Which instructions a meter's inner loops use. Scalar: one sample at a time,
// the reference the vector loops are tested against.
enum class Isa { Scalar, Sse2, Avx2 };
// The best the processor runs; Scalar where neither vector set exists.
Isa BestIsa();
bool IsaSupported(Isa isa);

class CKWeightedMeter {
public:
    // weights: one factor per channel (1.0, 1.41, 0), see ChannelWeights.h.
    CKWeightedMeter(unsigned long sampleRate, std::vector<double> weights, Isa isa = BestIsa());

    // Interleaved frames, 1.0 = full scale; the filter's state runs across calls.
    void Add(const float* frames, size_t count);

    // LUFS; -infinity when no block passes the gates.
    double Integrated() const { return IntegratedOf({this}); }
    // LU; 0 when no short-term block passes the gates.
    double Range() const;

    // The instructions of the loop that filtered the last samples, as that
    // loop itself says: Scalar until samples come.
    Isa Ran() const { return m_ran; }

    // One loudness over the gating blocks of several meters (an album).
    static double IntegratedOf(const std::vector<const CKWeightedMeter*>& meters);

private:
    void EndStep();

    unsigned m_channels;
    unsigned m_lanes;            // channels rounded up to whole vectors of 4
    size_t m_step;               // frames in 100 ms, as libebur128 counts them
    std::vector<double> m_weights;
    double m_b[5] = {}, m_a[5] = {};
    std::vector<double> m_state; // 4 per lane: v[n-1] .. v[n-4]
    std::vector<double> m_sums;  // per lane: squares of the current step
    std::vector<double> m_lanesIn;
    size_t m_inStep = 0;         // frames of the current step done
    size_t m_stepCount = 0;      // steps finished
    std::vector<double> m_steps; // weighted energy sum of each finished step
    std::vector<double> m_blocks;    // 400 ms gating blocks above -70 LUFS
    std::vector<double> m_shortTerm; // 3 s blocks every 1 s above -70 LUFS
    Isa m_isa;
    Isa m_ran = Isa::Scalar;
};

} // namespace kadrune
