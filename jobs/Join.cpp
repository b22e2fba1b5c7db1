// SPDX-License-Identifier: MIT
// Joins clips, each trimmed and processed, one after another into one file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "jobs/CopyClip.h"
#include "jobs/Jobs.h"
#include "jobs/Metadata.h"
#include "jobs/OutputFile.h"
#include "wave/Convert.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

WaveFormat JoinFormat(const std::vector<CWaveFile*>& clips, const TargetFormat* join)
{
    if (clips.empty())
        return {};
    const WaveFormat& first = clips.front()->Format();
    TargetFormat t = clips.front()->Target();
    if (join) {
        if (join->rate)
            t.rate = join->rate;
        if (join->coding != TargetCoding::Keep)
            t.coding = join->coding;
        if (join->channels)
            t.channels = join->channels;
    }
    return ConvertedFormat(first, t);
}

Result CheckJoin(const std::vector<CWaveFile*>& clips, WaveFormat* format, uint64_t* total,
                 size_t* mismatch, const TargetFormat* join)
{
    // Counted wide: clips whose sizes add up to a multiple of 4 GiB must not
    // look like nothing at all.
    uint64_t sum = 0;
    const WaveFormat out = JoinFormat(clips, join);
    if (join && !clips.empty())
        if (Result r = CheckConversion(clips[0]->Format(), *join); !r) {
            if (mismatch)
                *mismatch = 0;
            return r;
        }
    for (size_t i = 0; i < clips.size(); ++i) {
        const CWaveFile& clip = *clips[i];
        const WaveFormat& from = clip.Format();
        sum += ConvertedBytes(from, out, clip.DataSize());
        // Rates and codings are converted; channels only by a matrix, and a
        // layout of the same count is not relabelled.
        std::string differs;
        if (from.nChannels != out.nChannels) {
            ChannelMatrix m;
            if (!MatrixFor(from, out.nChannels, m, &differs))
                differs = FileName(clip.Path()) + ": " + differs;
        } else if (ChannelMaskOf(from) != ChannelMaskOf(out)) {
            char text[96];
            std::snprintf(text, sizeof text, " has 0x%X, ", unsigned(ChannelMaskOf(from)));
            differs = "channel layouts differ: " + FileName(clip.Path()) + text +
                      FileName(clips[0]->Path()) + " has ";
            std::snprintf(text, sizeof text, "0x%X", unsigned(ChannelMaskOf(out)));
            differs += text;
        }
        if (!differs.empty()) {
            if (mismatch)
                *mismatch = i;
            return Result::Fail(Status::Mismatch, differs);
        }
    }
    if (sum == 0)
        return Result::Fail(Status::NothingSelected);
    if (format)
        *format = out;
    if (total)
        *total = sum;
    return Result::Success();
}

Result RunJoin(const std::vector<CWaveFile*>& clips, const std::string& outPath,
               IProgress& progress, const TargetFormat* join, uint64_t* clipped)
{
    CProgressScope scope(progress);
    if (clips.empty())
        return Result::Fail(Status::NothingSelected);
    // Refused before anything is created: the output would be truncated
    // before it is read.
    for (const CWaveFile* clip : clips)
        if (IsSameFile(clip->Path(), outPath))
            return Result::Fail(Status::SameFile);

    // Every source is locked and checked against its listing before the
    // output is created; one that cannot be opened at all is left out.
    std::vector<std::unique_ptr<CFileGuard>> locks;
    std::vector<CWaveFile*> joined;
    const WaveFormat format = JoinFormat(clips, join);
    const DitherMode dither = join ? join->dither : clips.front()->Target().dither;
    uint64_t total = 0, regions = 0;
    for (const CWaveFile* clip : clips)
        total += ConvertedBytes(clip->Format(), format, clip->DataSize());
    for (CWaveFile* clip : clips) {
        auto lock = std::make_unique<CFileGuard>();
        Result r = LockSource(*lock, clip->Path());
        CRegionReader reader;
        if (r)
            r = OpenRegion(*clip, reader);
        if (r.status == Status::OpenFailed)
            continue;
        if (!r)
            return r;
        locks.push_back(std::move(lock));
        joined.push_back(clip);
        regions += ConvertedBytes(clip->Format(), format, clip->RegionLength());
    }
    // A clip trimmed to nothing adds nothing; all of them, no file.
    if (regions == 0)
        return RefuseEmptyRegion(*clips.front());

    // Past 4 GiB the output is RF64; below, plain RIFF.
    Result r = Result::Success();
    CAtomicOutput target(outPath);
    if (r)
        r = target.Begin(false);
    if (!r)
        return r;
    for (const auto& lock : locks)
        target.AddSource(lock.get());
    CWaveWriter out(format);
    // Markers only of the clips that are joined, so later seams land right.
    PrepareJoinMetadata(joined, out, dither);
    r = target.Create(out, false, 0666, regions);
    if (!r)
        return r;

    scope.Begin(outPath, total);
    uint8_t block[kBlockSize];
    uint64_t written = 0;
    for (CWaveFile* clip : joined) {
        // A source that cannot be opened at all is left out; the others
        // are joined.
        r = CopyClip(*clip, out, block, written, scope,
                     {.output = &format, .dither = dither, .clipped = clipped});
        if (!r && r.status != Status::OpenFailed) {
            out.Abandon();
            return r;
        }
    }
    // Sources shorter on disk than their data chunks can leave nothing; an
    // empty data chunk is no WAV file, so none is written.
    if (written == 0) {
        out.Abandon();
        return RefuseEmptyRegion(*clips.front());
    }
    return FinishAndCommit(out, target);
}

} // namespace kadrune
