// SPDX-License-Identifier: MIT
// The window's one doorway into the jobs: every call the commands and Skip
// Wave make into jobs/, each ending in a Result, and the one mapping from a
// job's Result to the text the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "platform/Progress.h"
#include "jobs/Loudness.h"
#include "jobs/Messages.h"
#include "jobs/SilenceTrim.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune {

using JobKind = Job;

// The core's message for how a job ended (FailureMessage), for a Qt window;
// empty when it needs none. The reason, when there is one, is the second line.
QString FailureText(JobKind job, const Result& r);

// Rewrites each clip's file with its edits (Ok also when there were none),
// in turn; onDone(i, result) once clip i's outcome is final.
// Once the progress asks to stop, the current file stays as it was and the
// later clips are not touched; all of them end Cancelled.
std::vector<Result> SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                              const std::function<void(size_t, const Result&)>& onDone = {});
// Status::NothingSelected or Status::Mismatch before anything is asked.
Result CheckJoinClips(const std::vector<CWaveFile*>& clips);
Result JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                 IProgress& progress);
Result ExportClip(CWaveFile& clip, uint32_t before, uint32_t after, const std::string& path,
                  IProgress& progress);

// Loudness: the scan that fills the clip's cache (MeasureLoudness), and the
// album's one level from the clips' combined loudness. The arithmetic of
// jobs/Loudness.h (LevelForTarget, WouldClip, ...) touches no file and is
// used as it stands.
Result MeasureClip(CWaveFile& clip, IProgress& progress);
// The trims that cut a clip's silence; reads the clip's file on its own
// handle and leaves the clip as it is.
Result FindTrims(const CWaveFile& clip, const SilenceOptions& options, IProgress& progress,
                 SilenceTrims& out);
Result AlbumLevel(const std::vector<CWaveFile*>& clips, double targetLufs, double ceilingDbtp,
                  IProgress& progress, TargetLevel& out);

} // namespace kadrune
