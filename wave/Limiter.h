// SPDX-License-Identifier: MIT
// The true-peak limiter of a loudness target: where the level would push the
// 4x oversampled peak past the ceiling, the gain dips to what that peak
// allows, starting a look-ahead before it and recovering over the release.
// The plan lists those peaks, so the gain at any frame is worked out from it
// alone: every block of a job or a playback, wherever it starts, gets the
// gains the whole file gets, and frames far from every peak keep the plain
// level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kadrune {

struct LimiterPeak {
    uint64_t frame = 0; // in the region
    float peak = 0;     // the frame's oversampled peak, written at level 1000; linear
};

struct LimiterPlan {
    double ceiling = 1.0;   // linear, of the true peak
    uint32_t attack = 0;    // frames of the look-ahead: the dip reaches its depth in them
    uint32_t hold = 0;      // frames on either side of a peak held at its depth
    double releaseDbPerFrame = 0; // how fast the gain comes back after a hold
    uint32_t span = 1;      // frames each entry of peaks stands for, from its frame
    std::vector<LimiterPeak> peaks; // by frame; those that may pass the ceiling
    float top = 0;          // the highest of them
};

// The settings: a look-ahead of 2 ms (the attack, linear in gain), a hold of
// 12 frames either side of a peak (the reach of the 4x interpolation filter)
// and a release of 10 dB per 50 ms.
LimiterPlan LimiterSettings(uint32_t rate, double ceilingDbtp);

// Puts the frames found (in order) into the plan, one entry per stretch of
// `hold` frames with its highest peak.
void GatherPeaks(LimiterPlan& plan, std::vector<LimiterPeak> peaks);

// The limiter's gains (1 or under) of `count` frames from `first` at `level`
// thousandths into out; false, with out left as it is, where none dips.
bool LimiterGains(const LimiterPlan& plan, int32_t level, uint64_t first, size_t count, float* out);

// What the limiter does at a level: its deepest dip (dB, 0 or under) and the
// seconds over which the gain is under unity.
struct LimiterEffect {
    double deepestDb = 0;
    double seconds = 0;
};
LimiterEffect LimiterEffectAt(const LimiterPlan& plan, int32_t level, uint32_t rate);

} // namespace kadrune
