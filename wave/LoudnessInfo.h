// SPDX-License-Identifier: MIT
// What a loudness scan found in a clip's trimmed region, kept on the clip
// until its trims change. Filled by the jobs layer (jobs/Loudness.h).
#pragma once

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

} // namespace kadrune
