// SPDX-License-Identifier: MIT
#include "LoudnessCommand.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "jobs/Loudness.h"
#include "cli/Json.h"
#include "cli/Errors.h"
#include "cli/Report.h"
#include "cli/Signals.h"
#include "cli/Errors.h"
#include "cli/Texts.h"

namespace kadrune::cli {

namespace {

// The program's text, then the reason, as every other failure is printed.
std::string Message(const Result& r)
{
    if (r.status == Status::Cancelled)
        return CliText(texts::kCliCancelled);
    std::string text = r.status == Status::EmptyRegion ? CliText(texts::kCliEmptyRegion) : CliText(texts::kNotWave);
    const std::string reason = !r.Reason().empty() ? r.Reason()
                               : r.status == Status::EmptyRegion ? texts::kReasonEmptyRegion
                                                                 : texts::kReasonNotWave;
    return text + "\n" + reason;
}

// Loads a file with the edits' trims, level and fades, as save would write
// it; nothing is measured yet.
bool LoadTrimmed(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress,
                 std::string* failure)
{
    Edits trims;
    trims.skipIn = edits.skipIn;
    trims.skipOut = edits.skipOut;
    trims.level = edits.level;
    trims.fadeIn = edits.fadeIn;
    trims.fadeOut = edits.fadeOut;
    trims.smoothFades = edits.smoothFades;
    trims.trim = edits.trim;
    trims.trim.report = false;
    if (clip.SetFile(path) && ApplyEdits(clip, trims, progress))
        return true;
    *failure = ReportNotWave(path, clip);
    return false;
}

bool LoadMeasured(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress,
                  const ScanOptions& scan, std::string* failure)
{
    if (!LoadTrimmed(clip, path, edits, progress, failure))
        return false;
    Result r = MeasureLoudness(clip, progress, scan);
    if (!r) {
        *failure = Message(r);
        ReportFailure(path, *failure);
    }
    return bool(r);
}

// The album's one level for the files, from their combined loudness.
bool AlbumTarget(const std::vector<std::string>& files, const Edits& edits, IProgress& progress,
                 TargetLevel& t, std::string* failure)
{
    if (edits.limit) {
        const std::string text = "--limit is not taken with --album";
        ReportFailure(files.empty() ? std::string("kadrune-cli") : files[0], text);
        if (failure)
            *failure = text;
        return false;
    }
    std::vector<std::unique_ptr<CWaveFile>> owned;
    std::vector<CWaveFile*> clips;
    std::string message;
    for (const std::string& path : files) {
        owned.push_back(std::make_unique<CWaveFile>());
        if (!LoadTrimmed(*owned.back(), path, edits, progress, &message)) {
            if (failure)
                *failure = message;
            return false;
        }
        clips.push_back(owned.back().get());
    }
    Result r = AlbumLevelForTarget(clips, *edits.normalizeLufs, edits.truePeakCeiling, progress, t);
    if (!r) {
        message = Message(r);
        ReportFailure(files.empty() ? std::string("kadrune-cli") : files[0], message);
        if (failure)
            *failure = message;
    }
    return bool(r);
}

std::string Number(double v)
{
    if (!std::isfinite(v))
        return "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

const char* LimitName(LevelLimit limit)
{
    switch (limit) {
    case LevelLimit::Target: return "target";
    case LevelLimit::Ceiling: return "ceiling";
    case LevelLimit::TooShort: return "too short";
    case LevelLimit::NotFinite: return "not finite";
    case LevelLimit::Silent: break;
    }
    return "silent";
}

} // namespace

int RunLoudness(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
                IProgress& progress, CTermProgress* bar)
{
    std::optional<TargetLevel> album;
    if (edits.album && edits.normalizeLufs) {
        TargetLevel t;
        std::string failure;
        if (!AlbumTarget(files, edits, progress, t, &failure)) {
            // Every file is in the album, so every file failed with it.
            if (opts.json)
                for (const std::string& path : files)
                    WriteResult(CJsonRecord(path).Fail(failure).Line());
            return kExitFailed;
        }
        album = t;
    }

    // -v / --header: the columns' names, the JSON keys of the same figures.
    if ((opts.verbose || opts.header) && !opts.json)
        WriteResult(std::string("integrated_lufs\trange_lu\tsample_peak_dbfs\ttrue_peak_dbtp") +
                    (edits.normalizeLufs ? "\tlevel\tlimit" : "") +
                    (edits.normalizeLufs && edits.limit ? "\tlimiter_db\tlimiter_seconds" : "") +
                    "\tno_loudness_reason\tfile\n");

    std::atomic<bool> failed{false};
    COrderedOutput out(files.size());
    const unsigned jobs = opts.jobs ? opts.jobs : CoreCount();
    // Files side by side fill the cores; a file alone takes two of them.
    ScanOptions scan;
    scan.parallel = jobs <= 1 || files.size() <= 1;
    RunFiles(files, jobs, bar, progress, [&](size_t i, IProgress& p) {
        const std::string& path = files[i];
        CWaveFile clip;
        std::string failure;
        CJsonRecord record(path);
        if (!LoadMeasured(clip, path, edits, p, scan, &failure)) {
            failed = true;
            return out.Set(i, opts.json ? record.Fail(failure).Line() : std::string());
        }
        const LoudnessInfo& m = clip.Loudness();
        const int32_t level = clip.Level();
        std::optional<TargetLevel> t = album;
        if (edits.normalizeLufs && !t) {
            // The level save sets: checked on the region as written.
            TargetLevel checked;
            if (Result r = CheckedLevelForTarget(clip, *edits.normalizeLufs, edits.truePeakCeiling, p,
                                                 checked, nullptr, scan, edits.limit);
                !r) {
                failed = true;
                failure = Message(r);
                ReportFailure(path, failure);
                return out.Set(i, opts.json ? record.Fail(failure).Line() : std::string());
            }
            t = checked;
        }
        const double integrated = LoudnessAtLevel(m, level);
        const double sample = SamplePeakDbAtLevel(m, level);
        const double truePeak = TruePeakDbAtLevel(m, level);
        // No loudness is not silence: the word, and the reason.
        const std::string why = NoLoudnessReason(m);
        const char* word = m.notFinite ? "not finite" : "too short";
        if (opts.json) {
            // Unmeasurable (silence) is null, as JSON has no infinity.
            auto number = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
            Json& f = record.Fields();
            f["integrated_lufs"] = why.empty() ? number(integrated) : Json(nullptr);
            f["range_lu"] = why.empty() ? number(m.range) : Json(nullptr);
            f["sample_peak_dbfs"] = number(sample);
            f["true_peak_dbtp"] = number(truePeak);
            if (t) {
                f["level"] = t->level;
                f["limit"] = LimitName(t->limit);
                if (t->limiter) {
                    f["limiter_db"] = t->limiterEffect.deepestDb;
                    f["limiter_seconds"] = t->limiterEffect.seconds;
                }
            }
            if (!why.empty()) {
                f["no_loudness"] = word;
                f["no_loudness_reason"] = why;
            }
            return out.Set(i, record.Line());
        }
        const std::string loud = why.empty() ? Number(integrated) : word;
        const std::string range = why.empty() ? Number(m.range) : word;
        std::string line = loud + "\t" + range + "\t" + Number(sample) + "\t" + Number(truePeak);
        if (t)
            line += "\t" + std::to_string(t->level) + "\t" + LimitName(t->limit);
        // With --limit, what the limiter does ("-" where it is not needed).
        if (edits.limit && t)
            line += t->limiter ? "\t" + Number(t->limiterEffect.deepestDb) + "\t" +
                                     Number(t->limiterEffect.seconds)
                               : std::string("\t-\t-");
        // The same columns on every line: "-" where there is no reason.
        line += "\t" + (why.empty() ? std::string("-") : why);
        out.Set(i, line + "\t" + path + (opts.nulls ? std::string(1, '\0') : std::string("\n")));
    });
    return failed ? kExitFailed : kExitOk;
}

bool ResolveAlbum(const std::vector<std::string>& files, const Edits& edits, IProgress& progress,
                  Edits& resolved, std::string* failure)
{
    resolved = edits;
    if (!edits.album || !edits.normalizeLufs)
        return true;
    TargetLevel t;
    if (!AlbumTarget(files, edits, progress, t, failure))
        return false;
    resolved.normalizeLufs.reset();
    if (SetsLevel(t.limit))
        resolved.level = t.level;
    else if (t.limit != LevelLimit::Silent)
        ReportError("kadrune-cli", "note", "the album's level is left as it is: " + std::string(LimitName(t.limit)));
    return true;
}

} // namespace kadrune::cli
