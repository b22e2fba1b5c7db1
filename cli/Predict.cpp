// SPDX-License-Identifier: MIT
#include "Predict.h"

#include <algorithm>
#include <cerrno>

#include "jobs/CopyClip.h"
#include "jobs/Metadata.h"
#include "jobs/OutputFile.h"
#include "platform/Os.h"

#include "wave/SampleFormat.h"

namespace kadrune::cli {

int64_t PredictPeak(CWaveFile& clip, IProgress& progress)
{
    CRegionReader reader;
    if (!reader.Open(clip.Snapshot()))
        return -1;
    CProgressScope scope(progress);
    scope.Begin(clip.Path(), clip.RegionLength());
    // The blocks the save writes: whole frames, one gain each.
    const uint32_t blockSize = BlockBytes(clip.Format(), kBlockSize);
    uint8_t block[kBlockSize];
    uint64_t done = 0;
    int64_t peak = 0;
    int32_t got;
    while ((got = reader.ReadProcessed(block, blockSize)) > 0) {
        peak = std::max(peak, PeakOfBlock(clip.Format(), block, uint32_t(got)));
        done += uint32_t(got);
        scope.Step(done);
    }
    return got < 0 ? -1 : peak;
}

Result CheckWrite(const CWaveFile& clip, const std::string& target, bool inPlace)
{
    if (!inPlace && IsSameFile(clip.Path(), target))
        return Result::Fail(Status::SameFile);
    if (clip.RegionLength() == 0)
        return RefuseEmptyRegion(clip);
    // In place the target's own exclusive lock stands for the source's.
    CFileGuard source;
    if (!inPlace) {
        Result r = LockSource(source, clip.Path());
        if (!r)
            return r;
    }
    CAtomicOutput output(target);
    Result r = output.Begin(inPlace);
    if (!r)
        return r;
    // The new file is made beside the target; a folder still to be made
    // (--output-dir in a dry run) is made in the nearest one that exists.
    std::string folder = FolderOf(ResolveLinks(target));
    while (os::Exists(folder) != 0 && errno == ENOENT && folder != "/" && folder != ".")
        folder = FolderOf(folder);
    if (os::MayCreateIn(folder) != 0)
        return Result::Errno(Status::WriteFailed);
    return Result::Success();
}

} // namespace kadrune::cli
