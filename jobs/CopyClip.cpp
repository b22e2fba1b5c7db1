// SPDX-License-Identifier: MIT
#include "CopyClip.h"

#include <cerrno>

#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

bool SameFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace

Result OpenRegion(CWaveFile& source)
{
    // A clip whose playback has run out still holds its file through the
    // player until Stop.
    if (source.m_hWaveOut)
        source.Stop();
    // The trims count in the data chunk the clip was listed with; on any
    // other they would mark other bytes, or wrap.
    const uint64_t listedAt = source.m_ckSub.dwDataOffset;
    const uint64_t listedSize = source.m_dwDataSize;
    const WaveFormat listedFormat = source.m_wfx;
    const bool listed = listedAt != 0;
    const bool opened = source.OpenData(source.m_strPath);
    if (listed && (opened ? source.m_ckSub.dwDataOffset != listedAt ||
                                source.m_dwDataSize != listedSize ||
                                !SameFormat(source.m_wfx, listedFormat)
                          : source.LastOpen().status == Status::NotWave)) {
        source.CloseFile();
        source.m_ckSub.dwDataOffset = listedAt;
        source.m_dwDataSize = listedSize;
        source.m_wfx = listedFormat;
        return Result::Fail(Status::Changed, About(source.m_strPath, reasons::kListedChanged));
    }
    if (!opened)
        return Result::Fail(Status::OpenFailed, source.LastOpen().reason);
    errno = 0;
    if (source.m_dwSkipIn > 0 && source.m_hmmio->Seek(int64_t(source.m_dwSkipIn)) != 0) {
        Result failed = Result::Errno(Status::ReadFailed);
        source.CloseFile();
        return failed;
    }
    return Result::Success();
}

Result CopyRegion(CWaveFile& source, CWaveFile& out, uint8_t* block, uint64_t& written,
                  CProgressScope& progress, const CopyRules& rules)
{
    Result result;
    // Blocks of whole frames, so the envelope never starts inside a frame.
    const uint32_t blockSize = BlockBytes(source.m_wfx, kBlockSize);
    for (;;) {
        const uint64_t at = source.m_dwDone;
        errno = 0;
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
        errno = 0;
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
    source.CloseFile();
    return result;
}

Result CopyClip(CWaveFile& source, CWaveFile& out, uint8_t* block, uint64_t& written,
                CProgressScope& progress, const CopyRules& rules)
{
    Result opened = OpenRegion(source);
    if (!opened)
        return opened;
    return CopyRegion(source, out, block, written, progress, rules);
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

Result FinishOutput(CWaveFile& out)
{
    errno = 0;
    if (!out.FinishOutput())
        return Result::Errno(Status::WriteFailed);
    return Result::Success();
}

Result FinishAndCommit(CWaveFile& out, CAtomicOutput& target)
{
    if (Result r = FinishOutput(out); !r)
        return r;
    return target.Commit();
}

} // namespace kadrune
