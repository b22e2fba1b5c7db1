// SPDX-License-Identifier: MIT
// The window's doorway into the jobs: every call the commands and Skip Wave
// make into jobs/, each ending in a Result, behind an interface the list is
// given (a test gives it one that records), and the one mapping from a job's
// Result to the text the user sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "jobs/Jobs.h"
#include "jobs/Loudness.h"
#include "jobs/Messages.h"
#include "jobs/SilenceTrim.h"
#include "platform/Progress.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune {

using JobKind = Job;

// The core's message for how a job ended (FailureMessage), for a Qt window;
// empty when it needs none. The reason, when there is one, is the second line.
QString FailureText(JobKind job, const Result& r);

class IJobBridge {
public:
    virtual ~IJobBridge() = default;

    // Rewrites each clip's file with its edits (Ok also when there were none),
    // in turn: report.onBegin(i) as clip i's turn comes, report.onDone(i, result)
    // once its outcome is final. Once the progress asks to stop, the current
    // file stays as it was and the later clips are not touched (no onBegin);
    // all of them end Cancelled.
    virtual void SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                           const BatchReport& report) = 0;
    // Status::NothingSelected or Status::Mismatch before anything is asked.
    virtual Result CheckJoinClips(const std::vector<CWaveFile*>& clips) = 0;
    virtual Result JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                             IProgress& progress) = 0;
    virtual Result ExportClip(CWaveFile& clip, uint64_t before, uint64_t after,
                              const std::string& path, IProgress& progress) = 0;
    // Loudness: the scan that fills the clip's cache, and the album's one
    // level from the clips' combined loudness. The arithmetic of
    // jobs/Loudness.h (LevelForTarget, WouldClip, ...) touches no file and is
    // used as it stands.
    virtual Result MeasureClip(CWaveFile& clip, IProgress& progress) = 0;
    // Scans at once for Measure: how many, and the scan a worker thread runs
    // on a clip's snapshot, touching no clip (MeasureSnapshot). One by
    // default: MeasureClip in turn.
    virtual unsigned MeasureWorkers() const { return 1; }
    virtual Result MeasureSnapshotOnWorker(const ClipSnapshot& snapshot, IProgress& progress,
                                           LoudnessInfo& out)
    {
        return MeasureSnapshot(snapshot, progress, out);
    }
    // The level for a loudness target, checked on the region as a job writes
    // it (CheckedLevelForTarget); *written: the figures at level 1000 with
    // its fades.
    virtual Result TargetLevelFor(CWaveFile& clip, double targetLufs, double ceilingDbtp,
                                  IProgress& progress, TargetLevel& out, LoudnessInfo& written) = 0;
    // The trims that cut a clip's silence; reads the clip's file on its own
    // reader and leaves the clip as it is.
    virtual Result FindTrims(const CWaveFile& clip, const SilenceOptions& options,
                             IProgress& progress, SilenceTrims& out) = 0;
    virtual Result AlbumLevel(const std::vector<CWaveFile*>& clips, double targetLufs,
                              double ceilingDbtp, IProgress& progress, TargetLevel& out) = 0;
};

// The jobs of jobs/, as they are.
class CJobBridge final : public IJobBridge {
public:
    void SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                   const BatchReport& report) override;
    Result CheckJoinClips(const std::vector<CWaveFile*>& clips) override;
    Result JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                     IProgress& progress) override;
    Result ExportClip(CWaveFile& clip, uint64_t before, uint64_t after, const std::string& path,
                      IProgress& progress) override;
    Result MeasureClip(CWaveFile& clip, IProgress& progress) override;
    unsigned MeasureWorkers() const override;
    Result MeasureSnapshotOnWorker(const ClipSnapshot& snapshot, IProgress& progress,
                                   LoudnessInfo& out) override;
    Result TargetLevelFor(CWaveFile& clip, double targetLufs, double ceilingDbtp, IProgress& progress,
                          TargetLevel& out, LoudnessInfo& written) override;
    Result FindTrims(const CWaveFile& clip, const SilenceOptions& options, IProgress& progress,
                     SilenceTrims& out) override;
    Result AlbumLevel(const std::vector<CWaveFile*>& clips, double targetLufs, double ceilingDbtp,
                      IProgress& progress, TargetLevel& out) override;
};

// One shared CJobBridge (it keeps no state), for whoever is given no other.
IJobBridge& RealJobs();

} // namespace kadrune
