// SPDX-License-Identifier: MIT
#include "CopyClip.h"

#include <cerrno>

#include "wave/SampleFormat.h"

namespace kadrune {

Result OpenRegion(CWaveFile& source, CRegionReader& reader)
{
    // What plays is the clip the job is about to change or read.
    source.Stop();
    return OpenRegion(source.Snapshot(), reader);
}

Result OpenRegion(const ClipSnapshot& source, CRegionReader& reader)
{
    return reader.Open(source);
}

Result CopyRegion(CRegionReader& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                  CProgressScope& progress, const CopyRules& rules)
{
    Result result;
    // Blocks of whole frames, so the envelope never starts inside a frame.
    const uint32_t blockSize = BlockBytes(source.Snapshot().id.wfx, kBlockSize);
    for (;;) {
        const uint64_t at = source.Done();
        const int32_t got = source.ReadProcessed(block, blockSize);
        if (got < 0) {
            result = Result::Errno(Status::ReadFailed);
            break;
        }
        // 0 is the end of the region, or a data chunk that ends early on disk.
        if (got == 0) {
            if (rules.wholeRegion && at < source.RegionLength())
                result = Result::Fail(Status::ReadFailed, "the file ends before its data chunk does");
            break;
        }
        if (out.WriteData(block, got) != got) {
            result = Result::Errno(Status::WriteFailed);
            break;
        }
        written += uint64_t(got);
        if (!progress.Step(rules.stepAtBlockStart ? at : written)) {
            result = Result::Fail(Status::Cancelled);
            break;
        }
    }
    source.Close();
    return result;
}

Result CopyClip(CWaveFile& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                CProgressScope& progress, const CopyRules& rules)
{
    CRegionReader reader;
    Result opened = OpenRegion(source, reader);
    if (!opened)
        return opened;
    return CopyRegion(reader, out, block, written, progress, rules);
}

Result LockSource(CFileGuard& lock, const std::string& path)
{
    Result r = lock.Lock(path, false);
    // What cannot be replaced may still be read; what cannot be read at all
    // is a source that cannot be opened.
    if (r.status == Status::NotReplaceable)
        r.status = Status::OpenFailed;
    return r;
}

Result FinishAndCommit(CWaveWriter& out, CAtomicOutput& target)
{
    if (Result r = out.FinishOutput(); !r)
        return r;
    return target.Commit();
}

} // namespace kadrune
