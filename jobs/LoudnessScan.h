// SPDX-License-Identifier: MIT
// The one loudness scan behind jobs/Loudness.h, for the level arithmetic
// that measures a region again as it will be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jobs/KWeighting.h"
#include "jobs/Loudness.h"

namespace kadrune {

using MeterPtr = std::unique_ptr<CKWeightedMeter>;

// The buffers all the scans of the process hold at once, at most: a batch
// of scans holds only its blocks in flight. A scan beside others gets a
// share of what is left and runs on its own thread.
constexpr size_t kScanBudgetBytes = size_t(40) << 20;

// Scans the snapshot's region into our meters, or with options.library into
// libebur128's. writtenAt: the samples as a job writes them at that level,
// the snapshot's fades applied (its own level is not); nullopt: the raw
// samples. keep, when given, takes the K-weighted meter (its gating blocks).
Result Scan(const ClipSnapshot& snapshot, IProgress& progress, const ScanOptions& options,
            LoudnessInfo& out, MeterPtr* keep, std::optional<int32_t> writtenAt);

// For the limiter: the frames of the region as written at level 1000 (its
// fades applied, no limiter) whose peak, the 4x oversampled one included,
// passes threshold (linear).
Result ScanLimiterPeaks(const ClipSnapshot& snapshot, float threshold, IProgress& progress,
                        std::vector<LimiterPeak>& out);

} // namespace kadrune
