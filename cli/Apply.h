// SPDX-License-Identifier: MIT
// kadrune-cli apply: each file of a session (or of a CSV of edits) saved with
// its own edits, exactly once, with a journal beside the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Edits.h"
#include "cli/ApplyJournal.h"
#include "jobs/Session.h"

namespace kadrune::cli {

class CTermProgress;

inline constexpr const char* kApplyHelp =
    "usage: kadrune-cli apply SESSION [FILE...] [options]\n"
    "Saves each file of SESSION with its own edits: level, fades, trims. SESSION is a\n"
    "session file (docs/session.md) or a CSV file with the header\n"
    "file,level,fade_in,fade_out,skip_in,skip_out, in the units of the edit options\n"
    "(an empty cell leaves that edit alone). Names given after SESSION, or by\n"
    "--files-from, limit the run to those files of the session.\n"
    "Each file is applied once: SESSION.applied.jsonl (SESSION.applied.K-of-N.jsonl\n"
    "for a shard) notes every file done, and a later run skips them as \"already\n"
    "applied\". A file that is not as the session lists it is refused as \"changed\n"
    "since the session was written\".\n"
    "Here --dry-run prints, per file, what would be done (would apply, already\n"
    "applied, unchanged, refused) and the file it would write, separated by a tab;\n"
    "--json prints one JSON object a line: file, path, ok, error and reason when\n"
    "it failed, action, target.\n";

int RunApply(const std::vector<std::string>& args, const Edits& edits, const BatchOptions& opts,
             IProgress& progress, CTermProgress* bar);

} // namespace kadrune::cli
