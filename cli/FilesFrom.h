// SPDX-License-Identifier: MIT
// --files-from: the names of a command's files read from a file or standard
// input, so that any number of files passes no argument-size limit.
#pragma once

#include <string>
#include <vector>

#include "cli/Batch.h"

namespace kadrune::cli {

// Splits a list of names: one per line, or NUL-separated. Names are taken as
// they are (spaces, a leading '-', a CR); empty ones are dropped.
std::vector<std::string> SplitNames(const std::string& text, bool nulSeparated);

// Appends the names listed in `from` ("-": standard input) to files.
// false, with *error, when it cannot be read.
bool ReadFilesFrom(const std::string& from, bool nulSeparated, std::vector<std::string>& files,
                   std::string* error);

// Takes "--files-from FILE" (any command) or "--shard K/N" (when `allowed`
// has kOptShard) at argv[i], moving i past it.
BatchResult TakeListOption(int argc, char** argv, int& i, unsigned allowed, BatchOptions& opts,
                           std::string* error);

} // namespace kadrune::cli
