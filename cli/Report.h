// SPDX-License-Identifier: MIT
// How the tool reports what went wrong: every failure and usage error goes
// through here, so they all look alike.
#pragma once

#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Json.h"
#include "jobs/Messages.h"
#include "wave/WaveFile.h"

namespace kadrune::cli {

// One line on stderr: "<subject>: <message>". A message of the core comes as
// the program's text and, after a newline, the reason; the reason stays on
// the same line, after ": ", so that one failure is one line.
void ReportFailure(const std::string& subject, const std::string& message);
void ReportFailure(const std::string& subject, const FailureParts& parts);

// Why the file at path could not be read as a WAV file, from the clip's last
// open and the file system: the program's text, a newline, the reason.
std::string NotWaveMessage(const std::string& path, const CWaveFile& clip);

// Reports that message; returns it.
std::string ReportNotWave(const std::string& path, const CWaveFile& clip);

// The summary at a batch's end, after an interrupt too. counts: the
// summary's numbers by name, in the order of `line`, its text
// ("3 written, 0 unchanged, 1 failed"); saved: the files whose new content
// was written, in the files' order. On stderr unless -q: the line, then with
// -v "saved: NAME" for each file saved. After an interrupt with --json, one
// more JSON line on stdout: {"type":"summary","summary":true,"interrupted":SIGNAL, the
// counts, "saved":[NAMES]}.
void PrintBatchSummary(const BatchOptions& opts, const std::string& line, const Json& counts,
                       const std::vector<std::string>& saved);

} // namespace kadrune::cli
