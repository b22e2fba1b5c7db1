// SPDX-License-Identifier: MIT
// Every error kadrune-cli prints goes through here: the program's own message
// first, then, when one can be told, the reason in English.
#pragma once

#include <mutex>
#include <string>

namespace kadrune::cli {

// Prints "subject: message" or "subject: message: reason" on stderr as one line.
void ReportError(const std::string& subject, const char* message, const std::string& reason = {});

// Why a file named as an input cannot be read as a WAV file, as far as the
// file system tells: the system's text ("No such file or directory", "Is a
// directory", ...), or "not a RIFF WAVE file". Empty when none applies.
std::string ReasonForInput(const std::string& path);


// strerror, safe to call from any thread.
std::string ErrnoText(int code);

// Something on stderr that has to step aside while a line is printed: the
// progress bar. At most one is installed.
class IStatusLine {
public:
    virtual ~IStatusLine() = default;
    virtual void Hide() = 0; // called with OutputMutex held
    virtual void Show() = 0; // called with OutputMutex held
};
void SetStatusLine(IStatusLine* line);

// Held by whatever writes to stderr while worker threads run.
std::mutex& OutputMutex();

// Writes a result to stdout with the status line out of its way, for when
// both go to one terminal. Call with OutputMutex held.
void WriteResultLocked(const std::string& text);
// The same, taking OutputMutex.
void WriteResult(const std::string& text);

// Flushes standard output and standard error at the end of a command. A
// write that failed on either, at any time, turns status into kExitUsage
// with "kadrune-cli: write error: reason" (on stderr, as far as it goes).
int FinishOutput(int status);

} // namespace kadrune::cli
