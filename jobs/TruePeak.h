// SPDX-License-Identifier: MIT
// True peak to ITU-R BS.1770-4 Annex 2: each channel oversampled by a
// polyphase FIR interpolator (4x below 96 kHz, 2x below 192 kHz, none above,
// so the oversampled rate reaches 192 kHz), the peak taken over every phase
// and over the samples themselves. Vectorized; the history runs across Add.
#pragma once

#include <cstddef>
#include <vector>

#include "wave/Limiter.h"

#include "jobs/KWeighting.h"

namespace kadrune {

enum class TruePeakFilter {
    // A 49-tap Hann-windowed sinc, the design libebur128 uses: its phases sit
    // at quarter samples, and phase 0 is the sample itself.
    WindowedSinc,
    // The recommendation's example table (48 taps, 12 per phase), at 4x for
    // every rate. Its phases sit at odd eighths of a sample and differ in
    // gain (1.0016 and 0.9730), so it reads up to ~0.3 dB from the above.
    Annex2Table,
};

class CTruePeakMeter {
public:
    CTruePeakMeter(unsigned channels, unsigned long sampleRate,
                   TruePeakFilter filter = TruePeakFilter::WindowedSinc, Isa isa = BestIsa());

    // Interleaved frames, 1.0 = full scale.
    void Add(const float* frames, size_t count);
    // Only channels first .. last - 1 of each frame count, so that two meters
    // can share a block's channels between two threads.
    void Only(unsigned first, unsigned last)
    {
        m_first = first;
        m_last = last;
    }

    // For the limiter: the frames of a block whose peak over all channels
    // (the sample's, or one interpolated near it) passes threshold, appended
    // to out in order, one entry each, numbered from firstFrame. Runs the
    // meter as Add does.
    void AddPeaksOver(const float* frames, size_t count, float threshold, uint64_t firstFrame,
                      std::vector<LimiterPeak>& out);

    // Linear, over all channels.
    double SamplePeak() const { return m_samplePeak; }
    // Never below the sample peak.
    double TruePeak() const { return m_truePeak > m_samplePeak ? m_truePeak : m_samplePeak; }

private:
    unsigned m_channels;
    unsigned m_first = 0, m_last = ~0u;
    unsigned m_phases = 0; // interpolated phases (the sample itself not counted)
    unsigned m_taps = 0;   // per phase
    std::vector<float> m_coef;    // m_phases x m_taps, applied oldest sample first
    std::vector<float> m_history; // the last m_taps - 1 samples of each channel
    std::vector<float> m_work;    // one channel's history followed by the block
    float m_samplePeak = 0;
    float m_truePeak = 0;
    // The loop for m_phases x m_taps, for this processor (or the one asked).
    float (*m_kernel)(const float* in, size_t count, const float* coef) = nullptr;
    float (*m_maxAbs)(const float* in, size_t count) = nullptr;
};

} // namespace kadrune
