// SPDX-License-Identifier: MIT
// Finding the silence at a clip's ends, for its start and end trims. A frame
// is sound when any of its samples' magnitude is above the threshold (a
// sample peak rule: no window, so the edge found is the exact frame). The
// search reads from each end towards the middle and stops at the first sound,
// so its cost is that of the silence, not of the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Progress.h"
#include "platform/Result.h"
#include "platform/RiffFile.h"
#include "platform/WaveFormat.h"

namespace kadrune {

class CWaveFile;

enum class TrimEnds { Start, End, Both };

constexpr double kDefaultSilenceDb = -50.0;
constexpr double kDefaultTrimMargin = 0.10; // seconds
constexpr double kMinSilenceDb = -120.0;
constexpr double kMaxTrimMargin = 3600.0;

struct SilenceOptions {
    double thresholdDb = kDefaultSilenceDb; // dBFS
    double marginSeconds = kDefaultTrimMargin;
    TrimEnds ends = TrimEnds::Both;
};

// Where the sound lies, in frames: [first, end). silent: no frame is sound
// (first and end are then 0).
struct SoundSpan {
    bool silent = false;
    uint64_t first = 0;
    uint64_t end = 0;
};

// Searches the data chunk at dataOffset (dataBytes long, whole frames used)
// of an open file. Only the ends asked for are searched; the other one is
// taken as the data's edge. Progress: Begin(text, dataBytes), then a step per
// block with the bytes read so far; Cancelled when a step says stop,
// ReadFailed on a short read, NotWave for a coding it cannot read.
Result FindSound(CRiffFile& file, const WaveFormat& wfx, uint64_t dataOffset, uint64_t dataBytes,
                 TrimEnds ends, double thresholdDb, IProgress& progress, const std::string& text,
                 SoundSpan& out);

// The trims (bytes of the data chunk, as SetSkipIn and SetSkipOutAt take
// them) that keep the sound and the margin around it, clipped to the data.
struct SilenceTrims {
    bool silent = false;
    uint64_t skipIn = 0;    // start of the kept region
    uint64_t skipOutAt = 0; // its end
};
SilenceTrims TrimsForSound(const SoundSpan& sound, const WaveFormat& wfx, uint64_t dataBytes,
                           const SilenceOptions& options);

// Opens the clip's file on its own handle (the clip is not touched) and finds
// its trims. Changed when the file is no longer the one listed.
Result FindSilenceTrims(const CWaveFile& clip, const SilenceOptions& options, IProgress& progress,
                        SilenceTrims& out);

// Sets the ends asked for through the clip's setters; a silent clip is left
// as it is.
void ApplySilenceTrims(CWaveFile& clip, const SilenceTrims& trims, TrimEnds ends);

} // namespace kadrune
