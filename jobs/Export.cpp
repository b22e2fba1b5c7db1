// SPDX-License-Identifier: MIT
// Writes a clip's region between two positions, processed, into a new file.
#include <cerrno>

#include "jobs/CopyClip.h"
#include "jobs/Jobs.h"
#include "jobs/Metadata.h"
#include "jobs/OutputFile.h"
#include "wave/Convert.h"

namespace kadrune {

Result RunExport(CWaveFile& clip, uint64_t before, uint64_t after, const std::string& outPath,
                 IProgress& progress)
{
    // A test playback ends before the trims move under it.
    clip.Stop();
    clip.SetSkipIn(before);
    clip.SetSkipOutAt(after);
    return RunExport(clip.Snapshot(), outPath, progress);
}

Result RunExportRegion(CWaveFile& clip, const std::string& outPath, IProgress& progress,
                       uint64_t* clipped)
{
    clip.Stop();
    return RunExport(clip.Snapshot(), outPath, progress, clipped);
}

Result RunExport(const ClipSnapshot& clip, const std::string& outPath, IProgress& progress,
                 uint64_t* clipped)
{
    CProgressScope scope(progress);
    const std::string& path = clip.id.path;
    if (IsSameFile(path, outPath))
        return Result::Fail(Status::SameFile);
    if (clip.RegionLength() == 0)
        return RefuseEmptyRegion(path);
    if (Result c = CheckConversion(clip.id.wfx, clip.edits.target); !c)
        return c;

    CFileGuard source;
    Result r = LockSource(source, path);
    CAtomicOutput target(outPath);
    if (r)
        r = target.Begin(false);
    if (!r)
        return r;
    target.AddSource(&source);
    CRegionReader reader;
    r = OpenRegion(clip, reader);
    if (!r)
        return r;
    CWaveWriter out(ConvertedFormat(clip.id.wfx, clip.edits.target));
    PrepareMetadata(clip, out, reader.File());
    r = target.Create(out, false, 0666, ConvertedBytes(clip.id.wfx, out.m_wfx, clip.RegionLength()));
    if (!r)
        return r;

    // The bar counts the bytes written.
    scope.Begin(outPath, ConvertedBytes(clip.id.wfx, out.m_wfx, clip.id.dataSize));
    uint8_t block[kBlockSize];
    uint64_t written = 0;
    r = CopyRegion(reader, out, block, written, scope, {.clipped = clipped});
    if (!r)
        return r;
    // A file shorter on disk than its data chunk can leave nothing; an empty
    // data chunk is no WAV file, so none is written.
    if (written == 0) {
        out.Abandon();
        return RefuseEmptyRegion(path);
    }
    return FinishAndCommit(out, target);
}

} // namespace kadrune
