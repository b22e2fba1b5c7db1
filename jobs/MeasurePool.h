// SPDX-License-Identifier: MIT
// Loudness scans of many clips on worker threads, with the progress window,
// its Cancel and the results all on the calling (window) thread: the workers
// touch no clip and no window, they post their steps on a board the calling
// thread waits on.
#pragma once

#include <functional>
#include <vector>

#include "platform/Progress.h"
#include "platform/Result.h"
#include "wave/LoudnessInfo.h"
#include "wave/WaveFile.h"

namespace kadrune {

struct MeasureItem {
    ClipSnapshot snapshot;
    Result result = Result::Fail(Status::Cancelled);
    LoudnessInfo figures;
};

// Runs on a worker: the scan of one snapshot (MeasureSnapshot, or a test's).
using SnapshotScan = std::function<Result(const ClipSnapshot&, IProgress&, LoudnessInfo&)>;

struct MeasureTurns {
    std::function<void(size_t)> begin; // item i's turn comes (CBatchProgress::BeginFile)
    std::function<void(size_t)> done;  // item i's result and figures are final
};

// Scans the items on up to `workers` threads, as many at once. On the calling
// thread only, in the items' order: turns.begin(i), then progress.Begin and
// Step with item i's own text and bytes as its scan goes (at least one Step
// once it has begun), then turns.done(i). A step the progress refuses stops
// the batch: the item whose turn it was and all later ones end Cancelled
// without done, and false is returned once every worker has stopped.
bool MeasureInTurn(std::vector<MeasureItem>& items, unsigned workers, IProgress& progress,
                   const MeasureTurns& turns, const SnapshotScan& scan);

} // namespace kadrune
