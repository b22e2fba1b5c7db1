// SPDX-License-Identifier: MIT
// libebur128 as the loudness scan's reference meter (ScanOptions::library),
// in a library of its own that only the tests and the benches link.
#pragma once

#include "jobs/Loudness.h"

namespace kadrune {

std::unique_ptr<ILoudnessReference> MakeEbur128Reference();

} // namespace kadrune
