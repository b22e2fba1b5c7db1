// SPDX-License-Identifier: MIT
#include "dialogs/JobBridge.h"

#include "jobs/Jobs.h"
#include "jobs/Messages.h"

namespace kadrune {

QString FailureText(JobKind job, const Result& r)
{
    return QString::fromStdString(FailureMessage(job, r));
}

std::vector<Result> CJobBridge::SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                                          const BatchReport& report)
{
    return RunSaveBatch(clips, progress, report);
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
