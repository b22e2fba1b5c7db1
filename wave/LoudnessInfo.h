// SPDX-License-Identifier: MIT
// What a loudness scan found in a clip's trimmed region, kept on the clip
// until its trims change. Filled by the jobs layer (jobs/Loudness.h).
#pragma once

#include <cstdint>
#include <memory>

#include "wave/Limiter.h"

namespace kadrune {

struct LoudnessInfo {
    bool valid = false;
    // Of the raw samples, before the pending level: the level is applied to
    // the figures arithmetically, so changing it needs no new scan.
    double integrated = 0; // LUFS; -infinity when every block is gated away
    double range = 0;      // LU
    double samplePeak = 0; // linear, 1.0 = full scale
    double truePeak = 0;   // linear, 1.0 = full scale
    // Shorter than one 400 ms gating block: no loudness, though not silence.
    bool tooShort = false;
    // Float samples that are NaN or infinite: the figures mean nothing.
    bool notFinite = false;
    double seconds = 0; // the region measured
};

enum class LevelLimit {
    Target,  // the loudness target set the level
    Ceiling, // the true-peak ceiling lowered it
    Silent,  // nothing to measure: the level stays as it is
    TooShort,  // under 400 ms, no loudness: the level stays as it is
    NotFinite, // NaN or infinite samples: the level stays as it is
};

struct TargetLevel {
    int32_t level = 1000; // thousandths, rounded; may exceed 2000
    LevelLimit limit = LevelLimit::Silent;
    double loudness = 0; // LUFS expected at that level
    double truePeak = 0; // dBTP expected at that level
    // With the limiter asked for and the ceiling in the way: the plan that
    // keeps the true peak under it at the level, and what it does there.
    std::shared_ptr<const LimiterPlan> limiter;
    LimiterEffect limiterEffect;
};

} // namespace kadrune
