// SPDX-License-Identifier: MIT
#include "Predict.h"

#include <algorithm>

#include "wave/SampleFormat.h"

namespace kadrune::cli {

int64_t PredictPeak(CWaveFile& clip, IProgress& progress)
{
    CRegionReader reader;
    if (!reader.Open(clip.Snapshot()))
        return -1;
    CProgressScope scope(progress);
    scope.Begin(clip.Path(), clip.RegionLength());
    // The blocks the save writes: whole frames, one gain each.
    const uint32_t blockSize = BlockBytes(clip.Format(), kBlockSize);
    uint8_t block[kBlockSize];
    uint64_t done = 0;
    int64_t peak = 0;
    int32_t got;
    while ((got = reader.ReadProcessed(block, blockSize)) > 0) {
        peak = std::max(peak, PeakOfBlock(clip.Format(), block, uint32_t(got)));
        done += uint32_t(got);
        scope.Step(done);
    }
    return got < 0 ? -1 : peak;
}

} // namespace kadrune::cli
