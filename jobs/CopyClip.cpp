// SPDX-License-Identifier: MIT
#include "CopyClip.h"

#include <cerrno>

#include "wave/Convert.h"
#include "wave/SampleFormat.h"

namespace kadrune {

// Carries one clip's trimmed region from its source file to an output writer, and holds the small
// lock, open and commit steps around that copy. A region is opened as a reader on a snapshot, and
// CopyRegion then pulls processed blocks from it. Where source and output formats differ, the
// blocks pass through a converter; otherwise they are written as read. The caller owns the block
// buffer and the running byte count, so both can serve several copies in a row.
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

WaveFormat OutputFormatOf(const CWaveFile& clip)
{
    return clip.OutputFormat();
}

uint64_t OutputRegionBytes(const CWaveFile& clip)
{
    return ConvertedBytes(clip.Format(), clip.OutputFormat(), clip.RegionLength());
}

namespace {

// The region through a converter: channels, rate and bits, block by block.
Result ConvertRegion(CRegionReader& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                     CProgressScope& progress, const CopyRules& rules, const WaveFormat& to,
                     DitherMode dither)
{
    const ClipSnapshot& s = source.Snapshot();
    const WaveFormat& from = s.id.wfx;
    CConverter converter;
    // The dither seed depends only on the path and the data size, so repeating the job on the same
    // file starts from the same seed. The last argument is the region's length in source frames.
    Result result = converter.Open(from, to, dither, DitherSeed(s.id.path, s.id.dataSize),
                                   s.RegionLength() / from.nBlockAlign);
    if (!result) {
        source.Close();
        return result;
    }
    // The converter hands its output here, in pieces that need not match the blocks read. A failed
    // write leaves its error in result and returns false, so the loop below has nothing to set
    // when it stops.
    const CConverter::Sink sink = [&](const uint8_t* bytes, uint32_t n) {
        // Cleared so that a short write which sets no errno is not reported with the reason of
        // some earlier call.
        errno = 0;
        if (out.WriteData(bytes, int32_t(n)) != int32_t(n)) {
            result = Result::Errno(Status::WriteFailed);
            return false;
        }
        written += n;
        return true;
    };
    const uint32_t blockSize = BlockBytes(from, kBlockSize);
    for (;;) {
        // Taken before the read, so it is where this block begins, in source bytes.
        const uint64_t at = source.Done();
        errno = 0;
        const int32_t got = source.ReadProcessed(block, blockSize);
        if (got < 0) {
            result = Result::Errno(Status::ReadFailed);
            break;
        }
        if (got == 0) {
            // A read of 0 short of the region's end is an error only under wholeRegion. Otherwise
            // the converter is finished with what did arrive, and a write that fails in there
            // still reaches result through the sink.
            if (rules.wholeRegion && at < source.RegionLength())
                result = Result::Fail(Status::ReadFailed, "the file ends before its data chunk does");
            else
                converter.Finish(sink);
            break;
        }
        if (!converter.Push(block, uint32_t(got), sink))
            break;
        // The two positions differ in unit here: at counts source bytes, written counts converted
        // ones.
        if (!progress.Step(rules.stepAtBlockStart ? at : written)) {
            result = Result::Fail(Status::Cancelled);
            break;
        }
    }
    // Added on failure and cancellation as well, and never reset, so one counter can add up
    // several clips.
    if (rules.clipped)
        *rules.clipped += converter.Clipped();
    source.Close();
    return result;
}

} // namespace

Result CopyRegion(CRegionReader& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                  CProgressScope& progress, const CopyRules& rules)
{
    const ClipSnapshot& snapshot = source.Snapshot();
    const WaveFormat to = rules.output ? *rules.output
                                       : ConvertedFormat(snapshot.id.wfx, snapshot.edits.target);
    // The dither has to come from the same place as the format: the rules when they name an
    // output, the snapshot's target otherwise.
    if (Converts(snapshot.id.wfx, to))
        return ConvertRegion(source, out, block, written, progress, rules, to,
                             rules.output ? rules.dither : snapshot.edits.target.dither);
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
        // With 1000-byte blocks and written starting at 0, the third block steps to 2000 by its
        // start or to 3000 by bytes written. Over several clips at restarts with each region,
        // while written carries on.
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
    // A failed finish returns before Commit, so an incomplete output is not put over the target.
    if (Result r = out.FinishOutput(); !r)
        return r;
    return target.Commit();
}

} // namespace kadrune
