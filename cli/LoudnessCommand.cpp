// SPDX-License-Identifier: MIT
#include "LoudnessCommand.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/Commands.h"
#include "jobs/Loudness.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "cli/Texts.h"

namespace kadrune::cli {

namespace {

// The program's text, then the reason, as every other failure is printed.
std::string Message(const Result& r)
{
    if (r.status == Status::Cancelled)
        return texts::kCliCancelled;
    std::string text = r.status == Status::EmptyRegion ? texts::kCliEmptyRegion : texts::kNotWave;
    return r.reason.empty() ? text : text + "\n" + r.reason;
}

// Loads a file with the edits' trims and level; nothing is measured yet.
bool LoadTrimmed(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress)
{
    Edits trims;
    trims.skipIn = edits.skipIn;
    trims.skipOut = edits.skipOut;
    trims.level = edits.level;
    trims.trim = edits.trim;
    trims.trim.report = false;
    if (clip.SetFile(path) && ApplyEdits(clip, trims, progress))
        return true;
    ReportNotWave(path, clip);
    return false;
}

bool LoadMeasured(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress)
{
    if (!LoadTrimmed(clip, path, edits, progress))
        return false;
    Result r = MeasureLoudness(clip, progress);
    if (!r)
        ReportFailure(path, Message(r));
    return bool(r);
}

// The album's one level for the files, from their combined loudness.
bool AlbumTarget(const std::vector<std::string>& files, const Edits& edits, IProgress& progress,
                 TargetLevel& t)
{
    std::vector<std::unique_ptr<CWaveFile>> owned;
    std::vector<CWaveFile*> clips;
    for (const std::string& path : files) {
        owned.push_back(std::make_unique<CWaveFile>());
        if (!LoadTrimmed(*owned.back(), path, edits, progress))
            return false;
        clips.push_back(owned.back().get());
    }
    Result r = AlbumLevelForTarget(clips, *edits.normalizeLufs, edits.truePeakCeiling, progress, t);
    if (!r)
        ReportFailure(files.empty() ? std::string("kadrune-cli") : files[0], Message(r));
    return bool(r);
}

std::string Number(double v, bool json)
{
    if (!std::isfinite(v))
        return json ? "null" : "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

const char* LimitName(LevelLimit limit)
{
    switch (limit) {
    case LevelLimit::Target: return "target";
    case LevelLimit::Ceiling: return "ceiling";
    case LevelLimit::Silent: break;
    }
    return "silent";
}

} // namespace

int RunLoudness(const std::vector<std::string>& files, const Edits& edits, IProgress& progress)
{
    std::optional<TargetLevel> album;
    if (edits.album && edits.normalizeLufs) {
        TargetLevel t;
        if (!AlbumTarget(files, edits, progress, t))
            return kExitFailed;
        album = t;
    }

    int status = kExitOk;
    if (edits.json)
        std::printf("[");
    bool first = true;
    for (const std::string& path : files) {
        CWaveFile clip;
        if (!LoadMeasured(clip, path, edits, progress)) {
            status = kExitFailed;
            continue;
        }
        const LoudnessInfo& m = clip.m_loudness;
        const int32_t level = clip.m_nLevel;
        std::optional<TargetLevel> t = album;
        if (edits.normalizeLufs && !t)
            t = LevelForTarget(m, *edits.normalizeLufs, edits.truePeakCeiling);
        const bool json = edits.json;
        std::string integrated = Number(LoudnessAtLevel(m, level), json);
        std::string range = Number(m.range, json);
        std::string sample = Number(SamplePeakDbAtLevel(m, level), json);
        std::string truePeak = Number(TruePeakDbAtLevel(m, level), json);
        if (json) {
            std::printf("%s\n {\"file\": %s, \"integrated_lufs\": %s, \"range_lu\": %s, "
                        "\"sample_peak_dbfs\": %s, \"true_peak_dbtp\": %s",
                        first ? "" : ",", JsonQuote(path).c_str(), integrated.c_str(),
                        range.c_str(), sample.c_str(), truePeak.c_str());
            if (t)
                std::printf(", \"level\": %d, \"limit\": \"%s\"", int(t->level), LimitName(t->limit));
            std::printf("}");
        } else {
            std::printf("%s\t%s\t%s\t%s\t%s", path.c_str(), integrated.c_str(), range.c_str(),
                        sample.c_str(), truePeak.c_str());
            if (t)
                std::printf("\t%d\t%s", int(t->level), LimitName(t->limit));
            std::printf("\n");
        }
        first = false;
    }
    if (edits.json)
        std::printf("%s]\n", first ? "" : "\n");
    return status;
}

bool ResolveAlbum(const std::vector<std::string>& files, const Edits& edits, IProgress& progress,
                  Edits& resolved)
{
    resolved = edits;
    if (!edits.album || !edits.normalizeLufs)
        return true;
    TargetLevel t;
    if (!AlbumTarget(files, edits, progress, t))
        return false;
    resolved.normalizeLufs.reset();
    if (t.limit != LevelLimit::Silent)
        resolved.level = t.level;
    return true;
}

} // namespace kadrune::cli
