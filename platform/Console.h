// SPDX-License-Identifier: MIT
// What a command-line program needs of its console and of the requests to
// stop it: the same numbers, names and exit statuses on every system.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kadrune::os {

// The stop requests by their Linux signal numbers, which the exit status
// (128 + n) and the summary use everywhere.
constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigPipe = 13;
constexpr int kSigTerm = 15;

// Calls onStop(n) for SIGINT, SIGTERM, SIGHUP and SIGPIPE, without
// SA_RESTART; SIGXFSZ is ignored, so a write past the size limit fails with
// EFBIG. Windows: Ctrl+C and Ctrl+Break are SIGINT; a closed console, a log
// off and a shut down are SIGHUP, whose handler waits for the process to end
// so that the job undoes its work first (the system allows it five seconds).
void CatchStopRequests(void (*onStop)(int));
// onInt for SIGINT (Ctrl+C) alone, until RestoreInterrupt.
void CatchInterrupt(void (*onInt)(int));
void RestoreInterrupt();

// Whether out is a terminal (a console on Windows).
bool IsTerminal(std::FILE* out);
// The test seam of a run that stops until a FIFO at path has been opened by
// a reader and then by a writer (KADRUNE_TEST_HOLD); nothing where there are
// no FIFOs (Windows).
void WaitAtFifo(const std::string& path);
// The terminal's width behind out; 0 when it is no terminal or cannot say.
int TerminalColumns(std::FILE* out);

// Windows: UTF-8 output to the console and bytes as written (no CR added)
// on stdout and stderr. Nothing elsewhere.
void PrepareConsole();
// The program's arguments in UTF-8 (Windows: from the UTF-16 command line).
std::vector<std::string> Arguments(int argc, char** argv);

} // namespace kadrune::os
