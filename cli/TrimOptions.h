// SPDX-License-Identifier: MIT
// The silence-trim options of the edits: --trim-silence[=DB],
// --trim-margin SECONDS and --trim-ends start|end|both.
#pragma once

#include <string>

#include "jobs/SilenceTrim.h"
#include "platform/Progress.h"

namespace kadrune {
class CWaveFile;
}

namespace kadrune::cli {

enum class OptionResult;

struct TrimRequest {
    bool on = false; // any of the three options turns it on
    SilenceOptions options;
    bool report = false; // print each file's trims (save, export)
    bool json = false;   // as one JSON object a line
};

// Sets the trim option `name` (without dashes) from text (null when left
// out, which only trim-silence allows); NotAnEdit when it is none of them.
// *error says what was wrong on Bad.
OptionResult SetTrimOption(const std::string& name, const char* text, TrimRequest& trim,
                           std::string* error);

// Finds the clip's trims and sets them, then, when asked, prints them or,
// given `told`, adds their line to it so a batch prints it in the files'
// order. false when the file could not be searched (reported here).
bool ApplyTrimRequest(CWaveFile& clip, const TrimRequest& trim, IProgress& progress,
                      std::string* told = nullptr);

// The line printed for a clip: "trim\tIN\tOUT\tIN_S\tOUT_S\tPATH" (the
// trims in frames, then in seconds), "silent\t-\t-\t-\t-\tPATH" for a file
// left as it was, or the same as a JSON object of type "trim".
std::string TrimLine(const CWaveFile& clip, bool silent, bool json);

} // namespace kadrune::cli
