// SPDX-License-Identifier: MIT
// Loudness of a clip's trimmed region to ITU-R BS.1770-4 / EBU R128:
// integrated loudness, loudness range, sample peak and true peak, and the
// level that brings a clip (or an album of clips) to a loudness target.
// Our vectorized K-weighting and gates (jobs/KWeighting.h) and true-peak
// oversampler (jobs/TruePeak.h), each on a thread of its own; libebur128
// stays as the reference the tests and benches compare them with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jobs/KWeighting.h"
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

// A second meter that measures everything itself (libebur128, for the tests
// and the benches): Begin false when it refuses the channels or the rate.
class ILoudnessReference {
public:
    virtual ~ILoudnessReference() = default;
    virtual bool Begin(const WaveFormat& wfx) = 0;
    virtual void Add(const float* samples, size_t frames) = 0;
    // integrated, range, samplePeak and truePeak; false when it cannot say
    virtual bool Finish(LoudnessInfo& m) = 0;
};
using LoudnessReferenceMaker = std::unique_ptr<ILoudnessReference> (*)();

struct ScanOptions {
    // set: that meter for everything, its own true peak included (slow); the
    // shipped programs link none
    LoudnessReferenceMaker library = nullptr;
    bool parallel = true;  // the next block's read, the K-weighting and two halves of
                           // the channels' true peaks side by side, on four threads
    Isa isa = BestIsa();   // the instructions of our loops
};

// Scans the clip's trimmed region once and caches the result on the clip
// (clip.Loudness()) until its trims change; a valid cache is returned as is.
// Progress: Begin(path, region bytes), then one step per block read.
// Cancelled when a step says so; EmptyRegion, OpenFailed, ReadFailed, NotWave
// (a format or rate libebur128 refuses) otherwise.
Result MeasureLoudness(CWaveFile& clip, IProgress& progress,
                       const ScanOptions& options = ScanOptions());

// The same scan of a snapshot's region, touching no clip: for a worker
// thread, whose caller puts the figures on the clip on its own thread.
Result MeasureSnapshot(const ClipSnapshot& snapshot, IProgress& progress, LoudnessInfo& out,
                       const ScanOptions& options = ScanOptions());

// The figures of the region as a job writes it at level 1000: with its fades
// applied. A clip without fades gives its cached scan (MeasureLoudness);
// one with fades is scanned again, and its cache is left as it was. The level
// for a loudness target is worked out from these.
Result MeasureAfterFades(CWaveFile& clip, IProgress& progress, LoudnessInfo& out,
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

// Whether a limit set a level; the others leave the clip's own.
bool SetsLevel(LevelLimit limit);

// The shortest region loudness is measured on: one gating block.
constexpr double kShortestLoudnessSeconds = 0.4;
// Why a clip's figures are no loudness ("too short: ...", "NaN or infinite
// samples: ..."); empty when they are.
std::string NoLoudnessReason(const LoudnessInfo& m);

// The level that brings a measured clip to targetLufs, lowered where its true
// peak would pass ceilingDbtp.
TargetLevel LevelForTarget(const LoudnessInfo& m, double targetLufs,
                           double ceilingDbtp = kDefaultTruePeakCeiling);

// The level for a target, checked: worked out from the region as a job
// writes it (trims, fades, smooth fades: MeasureAfterFades, *written when
// given), then the region is measured again as written at that level, gates
// included, and the level moved by the miss until it measures the target
// within 0.01 LU, the ceiling's level wins, or the level's thousandths are
// too coarse to come nearer (the nearest level tried is kept). out.loudness
// and out.truePeak are the figures measured at out.level. The window, the
// CLI's loudness and its save all take their level from here.
// limit: where the ceiling would keep the clip from its target, the level
// the target asks for with a true-peak limiter (out.limiter, wave/Limiter.h)
// keeping the written file under the ceiling, checked with the limiter at
// work; the caller puts the plan on the clip (SetLimiter).
Result CheckedLevelForTarget(CWaveFile& clip, double targetLufs, double ceilingDbtp,
                             IProgress& progress, TargetLevel& out, LoudnessInfo* written = nullptr,
                             const ScanOptions& options = ScanOptions(), bool limit = false);

// Album mode: one level for all the clips, from their combined loudness
// (every clip's gating blocks pooled, as libebur128's global loudness of
// several states does) and the highest true peak among them, so that the
// clips keep their relative levels. Each clip is scanned as written, fades
// included, and the level checked as CheckedLevelForTarget checks a clip's;
// each clip's cache (before fades) is filled on the way.
Result AlbumLevelForTarget(const std::vector<CWaveFile*>& clips, double targetLufs,
                           double ceilingDbtp, IProgress& progress, TargetLevel& out);

} // namespace kadrune
