// SPDX-License-Identifier: MIT
// The metadata a job's output carries: the source's chunks kept byte for
// byte, except those that point into the samples (moved with the start trim,
// dropped in the cut parts) and those that describe the old samples (dropped).
#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"
#include "wave/Chunks.h"
#include "wave/WaveFile.h"

namespace kadrune {

// Frames cut at the start and frames kept.
struct FrameRegion {
    uint64_t skip = 0;
    uint64_t keep = 0;
};
FrameRegion RegionOf(const CWaveFile& clip);
FrameRegion RegionOf(const ClipSnapshot& clip);

// The source's chunks as they go into an output of the region.
// samplesChanged: the audio differs from the source's (a level, a fade, a
// trim, a join), so bext v2's loudness figures are reset to "not set".
std::vector<RiffChunk> FollowRegion(std::vector<RiffChunk> chunks, FrameRegion region,
                                    bool samplesChanged);

// A conversion's rate change and the coding history line it adds to bext.
struct RateChange {
    uint32_t from = 0;
    uint32_t to = 0;
    const WaveFormat* source = nullptr;
    std::string history;
};
RateChange RateChangeOf(const WaveFormat& from, const WaveFormat& to, DitherMode dither);
// Positions at the new rate: cue points, smpl loops and period, ltxt
// lengths, bext's TimeReference; bext's coding history gains the line of
// the conversion (after the source's own line when it had none).
std::vector<RiffChunk> FollowRate(std::vector<RiffChunk> chunks, const RateChange& change);

// Lays chunks out around the data chunk.
OutputChunks Serialize(const std::vector<RiffChunk>& chunks);

// Fills out.m_chunks from the source's file for its trimmed region. A source
// whose chunks cannot be read is written without them.
// file: one the job already holds open on the source's file, read instead
// of opening it again (null: opened by name).
void PrepareMetadata(const CWaveFile& source, CWaveWriter& out, const CRiffFile* file = nullptr);
void PrepareMetadata(const ClipSnapshot& source, CWaveWriter& out, const CRiffFile* file = nullptr);

// A join: the first clip's chunks for its region, with the cue points of
// every clip moved to their place in the output and a cue point labelled
// with each clip's file name at its start.
// out.m_wfx is the join's format: each clip's markers at its rate.
void PrepareJoinMetadata(const std::vector<CWaveFile*>& clips, CWaveWriter& out,
                         DitherMode dither = DitherMode::Tpdf);

// The region left by the trims is empty: the reason names the file.
Result RefuseEmptyRegion(const CWaveFile& clip);
Result RefuseEmptyRegion(const std::string& path);

} // namespace kadrune
