// SPDX-License-Identifier: MIT
// `kadrune-cli info --json`: the format of each file, for scripts.
#pragma once

#include <string>

#include "cli/Json.h"
#include "wave/WaveFile.h"

namespace kadrune::cli {

// The fields of a file that loaded: format tag (and coding), container and
// valid bits, rate, channels, block align, frames, exact duration in seconds
// and the data chunk's size; then its chunks (id, size, header offset from
// the data chunk's header), its LIST/INFO texts and its cue points with
// their labels and notes.
void InfoFields(const CWaveFile& clip, const std::string& path, Json& fields);
// What info says of a file that ends before its data chunk does.
std::string TruncatedNote(const CWaveFile& clip);

} // namespace kadrune::cli
