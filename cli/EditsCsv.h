// SPDX-License-Identifier: MIT
// Per-file edits from a spreadsheet: CSV with the header
// file,level,fade_in,fade_out,skip_in,skip_out, and optionally rate, bits,
// channels and dither, the values in the units of the command's options (an
// empty cell sets nothing).
#pragma once

#include <string>
#include <vector>

#include "cli/Edits.h"

namespace kadrune::cli {

struct CsvEntry {
    std::string file; // as the cell holds it
    std::string path; // relative names resolved against the CSV's folder
    Edits edits;
    size_t line = 0;  // of the record's start, for messages
};

// false, with *error naming the line, when the text is not such a CSV.
// RFC 4180 quoting, CRLF or LF, a leading UTF-8 byte order mark, blank lines.
bool ParseEditsCsv(const std::string& text, const std::string& baseDir, std::vector<CsvEntry>& out,
                   std::string* error);

} // namespace kadrune::cli
