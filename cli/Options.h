// SPDX-License-Identifier: MIT
// A command's arguments, parsed with getopt_long: bundled short options
// (-qn, -j4), --name=value, and names and options in any order until "--".
#pragma once

#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Edits.h"

namespace kadrune::cli {

struct CommandLine {
    std::vector<std::string> files;
    Edits edits;
    BatchOptions opts;
    bool help = false;
};

// A batch option: long name, short letter (0: none), whether it takes a
// value, and its bit of BatchOption. A new option is a new row here.
struct OptionSpec {
    const char* name;
    char shortName;
    bool hasValue;
    unsigned bit;
};
extern const OptionSpec kOptionSpecs[];
extern const size_t kOptionSpecCount;

// Parses args[0..count) (the words after the command's name) for a command
// that takes the options in `allowed`, and the edits when `edits`. false
// with a one-line *error on a usage error. Not thread-safe (getopt).
bool ParseCommandLine(const std::vector<std::string>& args, unsigned allowed, bool edits,
                      CommandLine& out, std::string* error);

} // namespace kadrune::cli
