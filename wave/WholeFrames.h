// SPDX-License-Identifier: MIT
// A data chunk that is not a whole number of frames: the clip reads, and the
// jobs write, whole frames only; the part frame at its end is dropped.
#pragma once

#include <cstdint>

#include "wave/WaveFile.h"

namespace kadrune {

// The bytes of a part frame that a listed clip's data chunk ends with, as its
// header says (plain RIFF) or as its file holds it (a file cut short inside
// a frame); 0 when it ends on a whole frame.
uint64_t DroppedTailBytes(const CWaveFile& clip);

} // namespace kadrune
