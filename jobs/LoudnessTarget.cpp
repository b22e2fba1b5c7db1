// SPDX-License-Identifier: MIT
// The level for a loudness target: worked out from the region as it will be
// written, then checked by measuring it again at that level.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "jobs/Loudness.h"
#include "jobs/LoudnessScan.h"

namespace kadrune {

double AmplitudeDb(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

namespace {

double GainDb(int32_t level)
{
    return AmplitudeDb(double(level) / 1000.0);
}

} // namespace

double LoudnessAtLevel(const LoudnessInfo& m, int32_t level)
{
    return m.integrated + GainDb(level);
}

double TruePeakDbAtLevel(const LoudnessInfo& m, int32_t level)
{
    return AmplitudeDb(m.truePeak) + GainDb(level);
}

double SamplePeakDbAtLevel(const LoudnessInfo& m, int32_t level)
{
    return AmplitudeDb(m.samplePeak) + GainDb(level);
}

bool WouldClip(const LoudnessInfo& m, int32_t level, const WaveFormat& wfx)
{
    if (!m.valid || FrameLayoutOf(wfx).isFloat)
        return false;
    return m.samplePeak * double(level) / 1000.0 > 1.0;
}

bool SetsLevel(LevelLimit limit)
{
    return limit == LevelLimit::Target || limit == LevelLimit::Ceiling;
}

std::string NoLoudnessReason(const LoudnessInfo& m)
{
    if (m.notFinite)
        return "NaN or infinite samples: the float region holds values that are no level";
    if (m.tooShort)
        return "too short: the region lasts " + std::to_string(std::llround(m.seconds * 1000)) +
               " ms, under the 400 ms that loudness is measured over";
    return std::string();
}

TargetLevel LevelForTarget(const LoudnessInfo& m, double targetLufs, double ceilingDbtp)
{
    TargetLevel t;
    if (m.valid && (m.notFinite || m.tooShort)) {
        t.loudness = m.integrated;
        t.truePeak = AmplitudeDb(m.truePeak);
        t.limit = m.notFinite ? LevelLimit::NotFinite : LevelLimit::TooShort;
        return t; // level 1000: the caller keeps the clip's own
    }
    if (!m.valid || !std::isfinite(m.integrated) || m.truePeak <= 0) {
        t.loudness = m.integrated;
        t.truePeak = AmplitudeDb(m.truePeak);
        return t; // Silent: level 1000, the caller keeps the clip's own
    }
    auto clamp = [](double level) {
        return int32_t(std::clamp(level, 0.0, double(kMaxLoudnessLevel)));
    };
    const int32_t byTarget =
        clamp(std::round(1000.0 * std::pow(10.0, (targetLufs - m.integrated) / 20.0)));
    // Rounded down, so the ceiling holds.
    const int32_t byCeiling = clamp(
        std::floor(1000.0 * std::pow(10.0, (ceilingDbtp - AmplitudeDb(m.truePeak)) / 20.0)));
    t.limit = byCeiling < byTarget ? LevelLimit::Ceiling : LevelLimit::Target;
    t.level = std::min(byTarget, byCeiling);
    t.loudness = LoudnessAtLevel(m, t.level);
    t.truePeak = TruePeakDbAtLevel(m, t.level);
    return t;
}

namespace {

// How near the target a checked level has to bring the written region.
constexpr double kTargetTolerance = 0.01; // LU
// Scans at most, beyond the first.
constexpr int kMostChecks = 10;

int32_t ClampLevel(double level)
{
    return int32_t(std::clamp(level, 0.0, double(kMaxLoudnessLevel)));
}

// The highest level that keeps the true peak at or under the ceiling.
int32_t CeilingLevel(const LoudnessInfo& m, double ceilingDbtp)
{
    return ClampLevel(std::floor(1000.0 * std::pow(10.0, (ceilingDbtp - AmplitudeDb(m.truePeak)) / 20.0)));
}

// The figures of the region (or album) as written at a level.
using MeasureAt = std::function<Result(int32_t level, LoudnessInfo& out)>;

struct Try {
    int32_t level;
    double loudness, truePeak;
};

// The next level to try: the miss in dB from the last one while the tries
// all lie on one side of the target; once they straddle it, between the
// nearest two on either side, by their slope (integer samples that truncate
// make loudness grow faster than the gain), halving where that was tried.
// 0 when no untried level is left between them.
int32_t NextLevel(const std::vector<Try>& tried, double targetLufs, int32_t byCeiling)
{
    auto wasTried = [&](int32_t level) {
        return std::any_of(tried.begin(), tried.end(), [&](const Try& t) { return t.level == level; });
    };
    const Try* below = nullptr;
    const Try* above = nullptr;
    for (const Try& t : tried) {
        if (t.loudness < targetLufs && (!below || t.loudness > below->loudness))
            below = &t;
        if (t.loudness > targetLufs && (!above || t.loudness < above->loudness))
            above = &t;
    }
    if (!below || !above) {
        const Try& last = tried.back();
        const int32_t next = std::min(
            byCeiling, ClampLevel(std::round(double(last.level) * std::pow(10.0, (targetLufs - last.loudness) / 20.0))));
        return wasTried(next) ? 0 : next;
    }
    const int32_t lo = std::min(below->level, above->level), hi = std::max(below->level, above->level);
    if (hi - lo <= 1)
        return 0;
    const double gb = AmplitudeDb(below->level / 1000.0), ga = AmplitudeDb(above->level / 1000.0);
    const double share = (targetLufs - below->loudness) / (above->loudness - below->loudness);
    int32_t next = ClampLevel(std::round(1000.0 * std::pow(10.0, (gb + share * (ga - gb)) / 20.0)));
    next = std::clamp(next, lo + 1, hi - 1);
    if (wasTried(next))
        next = lo + (hi - lo) / 2;
    return wasTried(next) ? 0 : next;
}

// From the figures at level 1000 (as written), the level the target asks
// for; then, while the written region measured at that level misses the
// target by more than the tolerance, the next level (NextLevel), never past
// the ceiling's. The gates see the gained samples, so blocks under -70 LUFS
// in the source count once the gain lifts them. The nearest try is kept.
// cap: the highest level to try in place of the ceiling's (the limiter's reach).
Result CheckedLevel(const LoudnessInfo& at1000, double targetLufs, double ceilingDbtp,
                    const MeasureAt& measure, TargetLevel& out, int32_t cap = -1)
{
    out = LevelForTarget(at1000, targetLufs, cap >= 0 ? 1000.0 : ceilingDbtp);
    if (!SetsLevel(out.limit))
        return Result::Success();
    const int32_t byCeiling = cap >= 0 ? cap : CeilingLevel(at1000, ceilingDbtp);
    out.level = std::min(out.level, byCeiling);
    std::vector<Try> tried;
    size_t best = 0;
    for (int32_t level = out.level; level > 0 && int(tried.size()) <= kMostChecks;) {
        LoudnessInfo at = at1000;
        if (level != 1000)
            if (Result r = measure(level, at); !r)
                return r;
        tried.push_back({level, at.integrated, at.truePeak});
        const double miss = targetLufs - at.integrated;
        if (std::fabs(miss) < std::fabs(targetLufs - tried[best].loudness))
            best = tried.size() - 1;
        if (!std::isfinite(miss) || std::fabs(miss) <= kTargetTolerance)
            break;
        level = NextLevel(tried, targetLufs, byCeiling);
    }
    const Try& t = tried[best];
    out.level = t.level;
    out.loudness = t.loudness;
    out.truePeak = AmplitudeDb(t.truePeak);
    out.limit = t.level == byCeiling && t.loudness < targetLufs - kTargetTolerance ? LevelLimit::Ceiling
                                                                                 : LevelLimit::Target;
    return Result::Success();
}

} // namespace

Result CheckedLevelForTarget(CWaveFile& clip, double targetLufs, double ceilingDbtp,
                             IProgress& progress, TargetLevel& out, LoudnessInfo* written,
                             const ScanOptions& options, bool limit)
{
    LoudnessInfo m;
    if (Result r = MeasureAfterFades(clip, progress, m, options); !r)
        return r;
    if (written)
        *written = m;
    ClipSnapshot snapshot = clip.Snapshot();
    snapshot.edits.limiter.reset(); // worked out again, or none
    auto measure = [&](int32_t level, LoudnessInfo& at) {
        return Scan(snapshot, progress, options, at, nullptr, level);
    };
    if (Result r = CheckedLevel(m, targetLufs, ceilingDbtp, measure, out); !r || !limit ||
                                                                          out.limit != LevelLimit::Ceiling)
        return r;
    // The ceiling won: the target's level, the limiter keeping the peaks
    // under the ceiling. Its plan holds the peaks that pass the ceiling up to
    // 6 dB above the level the target asks for, so the check may raise the
    // level that far.
    const int32_t reach = ClampLevel(2000.0 * std::pow(10.0, (targetLufs - m.integrated) / 20.0));
    if (reach <= 0)
        return Result::Success();
    auto plan = std::make_shared<LimiterPlan>(LimiterSettings(clip.Format().nSamplesPerSec, ceilingDbtp));
    std::vector<LimiterPeak> found;
    if (Result r = ScanLimiterPeaks(snapshot, float(plan->ceiling * 1000.0 / reach), progress, found); !r)
        return r;
    GatherPeaks(*plan, std::move(found));
    snapshot.edits.limiter = plan;
    TargetLevel limited;
    if (Result r = CheckedLevel(m, targetLufs, ceilingDbtp, measure, limited, reach); !r)
        return r;
    limited.limiter = plan;
    limited.limiterEffect = LimiterEffectAt(*plan, limited.level, clip.Format().nSamplesPerSec);
    out = limited;
    return Result::Success();
}

namespace {

// The album's figures as written at a level: every clip's gating blocks
// pooled, the highest peaks. fill: the clips whose caches a scan at level
// 1000 without fades fills on the way.
Result MeasureAlbum(const std::vector<ClipSnapshot>& clips, int32_t level, IProgress& progress,
                    LoudnessInfo& album, const std::vector<CWaveFile*>* fill = nullptr)
{
    // The clips' gating blocks are pooled, so every clip keeps its meter
    // until the end; a meter holds its blocks' sums only.
    std::vector<MeterPtr> meters;
    album = LoudnessInfo();
    album.valid = true;
    for (size_t i = 0; i < clips.size(); ++i) {
        const ClipSnapshot& snapshot = clips[i];
        LoudnessInfo m;
        MeterPtr st;
        Result r = Scan(snapshot, progress, ScanOptions(), m, &st, level);
        if (r.status == Status::EmptyRegion)
            continue;
        if (!r)
            return r;
        if (fill && level == 1000 && snapshot.edits.feedIn <= 0 && snapshot.edits.feedOut <= 0)
            (*fill)[i]->SetLoudness(m);
        album.truePeak = std::max(album.truePeak, m.truePeak);
        album.notFinite = album.notFinite || m.notFinite;
        album.seconds = std::max(album.seconds, m.seconds);
        album.samplePeak = std::max(album.samplePeak, m.samplePeak);
        meters.push_back(std::move(st));
    }
    std::vector<const CKWeightedMeter*> raw;
    for (const MeterPtr& st : meters)
        raw.push_back(st.get());
    album.integrated = CKWeightedMeter::IntegratedOf(raw);
    // Blocks do not span clips: the album has none when no clip has one.
    album.tooShort = !raw.empty() && album.seconds * 10 < 4;
    return Result::Success();
}

} // namespace

Result AlbumLevelForTarget(const std::vector<CWaveFile*>& clips, double targetLufs,
                           double ceilingDbtp, IProgress& progress, TargetLevel& out)
{
    std::vector<ClipSnapshot> snapshots;
    std::vector<CWaveFile*> measured;
    for (CWaveFile* clip : clips) {
        if (clip->RegionLength() < clip->Format().nBlockAlign)
            continue; // nothing to measure: left out of the album
        // The list shows a clip's figures before its fades: those are cached too.
        if (clip->FeedIn() > 0 || clip->FeedOut() > 0)
            if (Result r = MeasureLoudness(*clip, progress); !r)
                return r;
        snapshots.push_back(clip->Snapshot());
        measured.push_back(clip);
    }
    LoudnessInfo album;
    if (Result r = MeasureAlbum(snapshots, 1000, progress, album, &measured); !r)
        return r;
    return CheckedLevel(album, targetLufs, ceilingDbtp,
                        [&](int32_t level, LoudnessInfo& at) {
                            return MeasureAlbum(snapshots, level, progress, at);
                        },
                        out);
}

} // namespace kadrune
