// SPDX-License-Identifier: MIT
#include "dialogs/JobBridge.h"

#include "jobs/Jobs.h"
#include "jobs/Messages.h"

namespace kadrune {

QString FailureText(JobKind job, const Result& r)
{
    return QString::fromStdString(FailureMessage(job, r));
}

std::vector<Result> SaveClips(std::span<CWaveFile* const> clips, IProgress& progress,
                              const std::function<void(size_t, const Result&)>& onDone)
{
    return RunSaveBatch(clips, progress, onDone);
}

Result CheckJoinClips(const std::vector<CWaveFile*>& clips)
{
    return CheckJoin(clips);
}

Result JoinClips(const std::vector<CWaveFile*>& clips, const std::string& path,
                 IProgress& progress)
{
    return RunJoin(clips, path, progress);
}

Result ExportClip(CWaveFile& clip, uint32_t before, uint32_t after, const std::string& path,
                  IProgress& progress)
{
    return RunExport(clip, before, after, path, progress);
}

Result MeasureClip(CWaveFile& clip, IProgress& progress)
{
    return MeasureLoudness(clip, progress);
}

Result FindTrims(const CWaveFile& clip, const SilenceOptions& options, IProgress& progress,
                 SilenceTrims& out)
{
    return FindSilenceTrims(clip, options, progress, out);
}

Result AlbumLevel(const std::vector<CWaveFile*>& clips, double targetLufs, double ceilingDbtp,
                  IProgress& progress, TargetLevel& out)
{
    return AlbumLevelForTarget(clips, targetLufs, ceilingDbtp, progress, out);
}

} // namespace kadrune
