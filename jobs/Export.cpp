// SPDX-License-Identifier: MIT
// Writes a clip's region between two positions, processed, into a new file.
#include <cerrno>

#include "jobs/CopyClip.h"
#include "jobs/Jobs.h"
#include "jobs/Metadata.h"
#include "jobs/OutputFile.h"

namespace kadrune {

Result RunExport(CWaveFile& clip, uint64_t before, uint64_t after, const std::string& outPath,
                 IProgress& progress)
{
    // A test playback ends before the trims move under it.
    if (clip.m_hWaveOut)
        clip.Stop();
    clip.SetSkipIn(before);
    clip.SetSkipOutAt(after);
    return RunExportRegion(clip, outPath, progress);
}

Result RunExportRegion(CWaveFile& clip, const std::string& outPath, IProgress& progress)
{
    CProgressScope scope(progress);
    if (clip.m_hWaveOut)
        clip.Stop();
    if (IsSameFile(clip.m_strPath, outPath))
        return Result::Fail(Status::SameFile);
    if (clip.RegionLength() == 0)
        return RefuseEmptyRegion(clip);

    CFileGuard source;
    Result r = LockSource(source, clip.m_strPath);
    CAtomicOutput target(outPath);
    if (r)
        r = target.Begin(false);
    if (!r)
        return r;
    target.AddSource(&source);
    r = OpenRegion(clip);
    if (!r)
        return r;
    CWaveFile out;
    out.m_wfx = clip.m_wfx;
    PrepareMetadata(clip, out);
    r = target.Create(out, false, 0666, clip.RegionLength());
    if (!r) {
        clip.CloseFile();
        return r;
    }

    scope.Begin(outPath, clip.m_dwDataSize);
    uint8_t block[kBlockSize];
    uint64_t written = 0;
    r = CopyRegion(clip, out, block, written, scope);
    if (!r)
        return r;
    // A file shorter on disk than its data chunk can leave nothing; an empty
    // data chunk is no WAV file, so none is written.
    if (written == 0) {
        out.CloseFile();
        return RefuseEmptyRegion(clip);
    }
    return FinishAndCommit(out, target);
}

} // namespace kadrune
