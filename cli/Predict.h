// SPDX-License-Identifier: MIT
// The peak a save would leave in the file: the trimmed region read through
// the level and the fades, exactly as the save writes it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Progress.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune::cli {

// In the peak scan's units (sample units; 2^-31 of full scale for float);
// -1 when the file cannot be read.
int64_t PredictPeak(CWaveFile& clip, IProgress& progress);

// The checks a save of the clip into target makes before it writes, with
// the same results: the output the source itself (SameFile, not in place),
// an empty region, the locks (InUse), a target that may not be replaced,
// and a folder where no file can be made. Writes nothing.
Result CheckWrite(const CWaveFile& clip, const std::string& target, bool inPlace);

} // namespace kadrune::cli
