// SPDX-License-Identifier: MIT
// kadrune-cli loudness, and the album form of --normalize-lufs.
#pragma once

#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Edits.h"
#include "platform/Progress.h"

namespace kadrune::cli {

// Measures the files, -j at a time through RunFiles, and prints their lines
// in the files' order.
int RunLoudness(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
                IProgress& progress, CTermProgress* bar);

// For --album: measures every file with the edits' trims and returns in
// resolved the edits that set the album's one level on each file in place of
// a normalization per file. Edits without --album come back as they are.
// false when a file could not be measured (reported on stderr).
bool ResolveAlbum(const std::vector<std::string>& files, const Edits& edits, IProgress& progress,
                  Edits& resolved, std::string* failure = nullptr);

} // namespace kadrune::cli
