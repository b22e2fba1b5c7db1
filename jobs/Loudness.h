// SPDX-License-Identifier: MIT
// Loudness of a clip's trimmed region to ITU-R BS.1770-4 / EBU R128:
// integrated loudness, loudness range, sample peak and true peak, and the
// level that brings a clip (or an album of clips) to a loudness target.
// libebur128 does the K-weighting, the gating and the range; the sample and
// true peaks come from our own vectorized oversampler (jobs/TruePeak.h), run
// on a second thread beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Progress.h"
#include "platform/Result.h"
#include "platform/WaveFormat.h"
#include "wave/LoudnessInfo.h"
#include "wave/WaveFile.h"

namespace kadrune {

// How a frame's samples are stored, whatever header described them.
struct FrameLayout {
    uint16_t channels = 0;
    uint16_t blockAlign = 0;     // bytes per frame
    uint16_t containerBytes = 0; // bytes per sample: 1 (unsigned), 2, 3, 4; 4 or 8 for float
    uint16_t validBits = 0;      // the top bits of the container that carry the sample
    bool isFloat = false;
};

FrameLayout FrameLayoutOf(const WaveFormat& wfx);
bool CanDecode(const FrameLayout& layout);
// Decodes whole frames into interleaved floats, 1.0 = full scale: integers
// by their valid bits (the bits below them carry nothing), so a padded
// container reads as its full one would.
void DecodeFrames(const uint8_t* in, size_t frames, const FrameLayout& layout, float* out);

struct ScanOptions {
    bool libraryTruePeak = false; // libebur128's own true peak instead of ours (slow)
    bool parallel = true;         // our true peak on a second thread
};

// Scans the clip's trimmed region once and caches the result on the clip
// (clip.Loudness()) until its trims change; a valid cache is returned as is.
// Progress: Begin(path, region bytes), then one step per block read.
// Cancelled when a step says so; EmptyRegion, OpenFailed, ReadFailed, NotWave
// (a format or rate libebur128 refuses) otherwise.
Result MeasureLoudness(CWaveFile& clip, IProgress& progress,
                       const ScanOptions& options = ScanOptions());

// dB of a linear amplitude; -infinity for 0.
double AmplitudeDb(double linear);
// The figures as the clip would sound at a level in thousandths. The scan
// measures raw samples, so the level is a pure gain: +20·log10(level/1000).
double LoudnessAtLevel(const LoudnessInfo& m, int32_t level);
double TruePeakDbAtLevel(const LoudnessInfo& m, int32_t level);
double SamplePeakDbAtLevel(const LoudnessInfo& m, int32_t level);
// True when the level would push the sample peak past full scale on an
// integer file (float files do not clip).
bool WouldClip(const LoudnessInfo& m, int32_t level, const WaveFormat& wfx);

constexpr double kDefaultTruePeakCeiling = -1.0; // dBTP
// As high as peak Normalize can set: full scale 32768 over a peak of 1.
constexpr int32_t kMaxLoudnessLevel = 32768000;

// The level that brings a measured clip to targetLufs, lowered where its true
// peak would pass ceilingDbtp.
TargetLevel LevelForTarget(const LoudnessInfo& m, double targetLufs,
                           double ceilingDbtp = kDefaultTruePeakCeiling);

// Album mode: one level for all the clips, from their combined loudness
// (every clip's gating blocks pooled, libebur128's global loudness of several
// states) and the highest true peak among them, so that the clips keep their
// relative levels. Each clip is scanned (and its cache refreshed) on the way.
Result AlbumLevelForTarget(const std::vector<CWaveFile*>& clips, double targetLufs,
                           double ceilingDbtp, IProgress& progress, TargetLevel& out);

} // namespace kadrune
