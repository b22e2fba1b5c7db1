// SPDX-License-Identifier: MIT
// The rendering jobs: save in place, join and export. Each reports how it
// ended as a Result; FailureMessage (jobs/Messages.h) turns that into the
// program's message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Progress.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune {

// Rewrites the clip's file with its edits applied: the region is written,
// processed, into path + ".$$$" beside the (link-resolved) file, which is
// then renamed over it. Ok at once, touching nothing, when the clip has no
// edits. On success the clip's edits are reset; on failure the old file and
// the edits are kept (OpenFailed, ReadFailed, WriteFailed, Cancelled, and
// InUse, Changed, NotReplaceable: see jobs/OutputFile.h for the rules).
Result RunSave(CWaveFile& clip, IProgress& progress);

// What a job over several clips tells its caller, by the clip's index in
// the batch: onBegin(i) as clip i's turn comes (before its first progress
// Begin, if it has any work), onDone(i, result) once its outcome is final.
struct BatchReport {
    std::function<void(size_t)> onBegin = {};
    std::function<void(size_t, const Result&)> onDone = {};
    // Under clip i's lock, fd open on the locked file about to be read, before
    // anything is written: a failure leaves the file alone and is its outcome.
    std::function<Result(size_t, int)> onLocked = {};
    // Clip i's new file complete under its temporary name (fd: the
    // descriptor that wrote it), before it is flushed and renamed: a failure
    // drops it.
    std::function<Result(size_t, int, const std::string&)> onWritten = {};
    // Once a group's files are flushed, before the first of them is renamed:
    // a failure keeps every file of the group as it was.
    std::function<Result()> beforeRenames = {};
};

// Saves each clip in place, in order, each file atomically (temp name, data on disk, rename,
// folder synced). Reports each clip through `report`. When progress asks to stop, the
// current file is left as it was (Cancelled) and later clips are not touched (no onBegin;
// they get Cancelled too). Buffers are reused across the batch.
// Each file is written as RunSave writes it; the written files of a group (up to 32 files
// or 64 MiB) have their data flushed together while the next group is written, then are
// renamed one by one and their folders flushed once, and only then reported (on the calling
// thread): a file's outcome is final, and on disk, when onDone hears of it. Files finished
// before a stop are committed. onDone is the one report of each outcome.
void RunSaveBatch(std::span<CWaveFile* const> clips, IProgress& progress,
                                 const BatchReport& report = {});

// The check pass of a join: formats and sizes only, no file is read.
// NothingSelected when there is no clip or every data size is 0; Mismatch
// when a clip's samples differ from the first's (SameSampleFormat: coding,
// container and valid bits, channels, rate, layout; not the header kind),
// *mismatch being its index and the reason naming the field. On Ok, *format is the first clip's format and *total the
// sum of full data sizes.
// With conversions a join of mixed formats converts every clip to one
// format: the first clip's output format with the fields `join` sets. Then
// Mismatch is left for a channel change without a documented matrix, or
// the same count in another layout; *total is in the output's bytes.
Result CheckJoin(const std::vector<CWaveFile*>& clips, WaveFormat* format = nullptr,
                 uint64_t* total = nullptr, size_t* mismatch = nullptr,
                 const TargetFormat* join = nullptr);
// The format a join writes: the first clip's output format, with the
// fields of `join` that are set (its dither is the join's).
WaveFormat JoinFormat(const std::vector<CWaveFile*>& clips, const TargetFormat* join);

// Writes the clips, in order, each trimmed and processed, into outPath
// (through a temporary file beside it, renamed into place at the end). A
// source that cannot be opened is left out. The caller has run CheckJoin.
// Progress text is outPath as given. SameFile when outPath names a source;
// Changed when a source no longer has the data chunk it was listed with.
Result RunJoin(const std::vector<CWaveFile*>& clips, const std::string& outPath,
               IProgress& progress, const TargetFormat* join = nullptr,
               uint64_t* clipped = nullptr);

// Sets the clip's trims from the two slider positions, then writes that region,
// processed, into outPath (through a temporary file beside it). SameFile when
// outPath names the clip's file.
Result RunExport(CWaveFile& clip, uint64_t before, uint64_t after, const std::string& outPath,
                 IProgress& progress);
// The same with the clip's trims as they are set. A conversion adds the
// samples it clipped to *clipped.
Result RunExportRegion(CWaveFile& clip, const std::string& outPath, IProgress& progress,
                       uint64_t* clipped = nullptr);
// The job itself, on what it reads: the snapshot's region, processed, into
// outPath. Nothing of a clip is touched; the callers above stop the clip's
// playback (once) before they take the snapshot.
Result RunExport(const ClipSnapshot& clip, const std::string& outPath, IProgress& progress,
                 uint64_t* clipped = nullptr);

} // namespace kadrune
