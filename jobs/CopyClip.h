// SPDX-License-Identifier: MIT
// The copy pass shared by save, join and export: one clip's trimmed region,
// processed, appended to an output clip.
#pragma once

#include <cstdint>

#include "jobs/OutputFile.h"
#include "platform/Progress.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune {

// Where the jobs differ in their copy.
struct CopyRules {
    // Save: a file that ends a whole block or more before its data chunk
    // says fails the copy (a shortfall in the last block only shortens it).
    bool wholeRegion = false;
    // Save: the bar shows where the block just written began in the region,
    // not how much has been written.
    bool stepAtBlockStart = false;
    // The output's format when it is not the source's target (a join's);
    // null: the snapshot's target.
    const WaveFormat* output = nullptr;
    DitherMode dither = DitherMode::Tpdf; // with output
    // Adds the samples a conversion clipped.
    uint64_t* clipped = nullptr;
};

// What the clip's outputs look like under a conversion: its format, and
// the data bytes of its region.
WaveFormat OutputFormatOf(const CWaveFile& clip);
uint64_t OutputRegionBytes(const CWaveFile& clip);

// Stops the source if it plays and opens a reader on a snapshot of it, at the
// start of its region. OpenFailed with the reason when it cannot; Changed,
// reading nothing, when the file is no longer the one listed.
Result OpenRegion(CWaveFile& source, CRegionReader& reader);
// The same on a snapshot; nothing is stopped.
Result OpenRegion(const ClipSnapshot& source, CRegionReader& reader);

// Appends the region of a source opened by OpenRegion block by block through
// `block` (up to kBlockSize bytes, whole frames), adding each block to *written and stepping the
// progress; closes the source on every way out. Cancelled when a step says so.
Result CopyRegion(CRegionReader& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                  CProgressScope& progress, const CopyRules& rules = {});

// OpenRegion, then CopyRegion.
Result CopyClip(CWaveFile& source, CWaveWriter& out, uint8_t* block, uint64_t& written,
                CProgressScope& progress, const CopyRules& rules = {});

// Locks a source for reading for the job: InUse when a job replaces it,
// OpenFailed when it cannot be opened or is no regular file.
Result LockSource(CFileGuard& lock, const std::string& path);

// Finishes the output (CWaveWriter::FinishOutput), then commits it over its
// target.
Result FinishAndCommit(CWaveWriter& out, CAtomicOutput& target);

} // namespace kadrune
