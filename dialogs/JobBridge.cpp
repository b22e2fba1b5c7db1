// SPDX-License-Identifier: MIT
#include "dialogs/JobBridge.h"

#include <algorithm>
#include <sched.h>
#include <thread>

#include "jobs/Jobs.h"
#include "jobs/Messages.h"

namespace kadrune {

QString FailureText(JobKind job, const Result& r)
{
    return QString::fromStdString(FailureMessage(job, r));
}

void CJobBridge::SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                           const BatchReport& report)
{
    RunSaveBatch(clips, progress, report);
}

Result CJobBridge::CheckJoinClips(const std::vector<CWaveFile*>& clips)
{
    return CheckJoin(clips);
}

Result CJobBridge::JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                             IProgress& progress)
{
    return RunJoin(clips, path, progress);
}

Result CJobBridge::ExportClip(CWaveFile& clip, uint64_t before, uint64_t after,
                              const std::string& path, IProgress& progress)
{
    return RunExport(clip, before, after, path, progress);
}

Result CJobBridge::MeasureClip(CWaveFile& clip, IProgress& progress)
{
    return MeasureLoudness(clip, progress);
}

unsigned CJobBridge::MeasureWorkers() const
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

Result CJobBridge::MeasureSnapshotOnWorker(const ClipSnapshot& snapshot, IProgress& progress,
                                           LoudnessInfo& out)
{
    // The workers fill the cores; a scan of its own would only crowd them.
    ScanOptions one;
    one.parallel = false;
    return MeasureSnapshot(snapshot, progress, out, one);
}

Result CJobBridge::TargetLevelFor(CWaveFile& clip, double targetLufs, double ceilingDbtp,
                                  IProgress& progress, TargetLevel& out, LoudnessInfo& written)
{
    return CheckedLevelForTarget(clip, targetLufs, ceilingDbtp, progress, out, &written);
}

Result CJobBridge::FindTrims(const CWaveFile& clip, const SilenceOptions& options,
                             IProgress& progress, SilenceTrims& out)
{
    return FindSilenceTrims(clip, options, progress, out);
}

Result CJobBridge::AlbumLevel(const std::vector<CWaveFile*>& clips, double targetLufs,
                              double ceilingDbtp, IProgress& progress, TargetLevel& out)
{
    return AlbumLevelForTarget(clips, targetLufs, ceilingDbtp, progress, out);
}

IJobBridge& RealJobs()
{
    static CJobBridge jobs;
    return jobs;
}

} // namespace kadrune
