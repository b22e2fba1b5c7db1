// SPDX-License-Identifier: MIT
#include "TrimOptions.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "cli/Edits.h"
#include "cli/Errors.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "cli/Signals.h"
#include "cli/Texts.h"
#include "jobs/Messages.h"
#include "wave/WaveFile.h"

namespace kadrune::cli {

OptionResult SetTrimOption(const std::string& name, const char* text, TrimRequest& trim,
                           std::string* error)
{
    if (name != "trim-silence" && name != "trim-margin" && name != "trim-ends")
        return OptionResult::NotAnEdit;
    if (!text) {
        // Only --trim-silence may leave its value out.
        if (name != "trim-silence") {
            if (error)
                *error = "--" + name + ": " + CliText(texts::kCliNeedsValue);
            return OptionResult::Bad;
        }
        trim.on = true;
        return OptionResult::Taken;
    }
    const std::string value = text;
    auto bad = [&](const char* what) {
        if (error)
            *error = "--" + name + ": " + what + ": " + value;
        return OptionResult::Bad;
    };
    if (name == "trim-silence") {
        if (!ParseDecimal(value, kMinSilenceDb, 0.0, trim.options.thresholdDb))
            return bad(CliText(texts::kCliBadSilence));
    } else if (name == "trim-margin") {
        if (!ParseDecimal(value, 0.0, kMaxTrimMargin, trim.options.marginSeconds))
            return bad(CliText(texts::kCliBadMargin));
    } else if (value == "start" || value == "end" || value == "both") {
        trim.options.ends = value == "start" ? TrimEnds::Start : value == "end" ? TrimEnds::End
                                                                                : TrimEnds::Both;
    } else {
        return bad(CliText(texts::kCliBadEnds));
    }
    trim.on = true;
    return OptionResult::Taken;
}

namespace {

// The shortest text that reads back as the same double.
std::string Seconds(double s)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, s).ptr;
    return std::string(text, end);
}

} // namespace

std::string TrimLine(const CWaveFile& clip, bool silent, bool json)
{
    // In frames, as sessions keep them, and in seconds.
    const WaveFormat& wfx = clip.Format();
    const uint64_t align = std::max<uint64_t>(wfx.nBlockAlign, 1);
    const uint64_t in = clip.SkipIn() / align, out = clip.SkipOut() / align;
    const double rate = std::max<double>(wfx.nSamplesPerSec, 1);
    if (json) {
        CJsonRecord record(clip.Path());
        record.Type("trim");
        record.Fields()["silent"] = silent;
        if (!silent) {
            record.Fields()["skip_in_frames"] = in;
            record.Fields()["skip_out_frames"] = out;
            record.Fields()["skip_in_seconds"] = double(in) / rate;
            record.Fields()["skip_out_seconds"] = double(out) / rate;
        }
        return record.Line();
    }
    if (silent)
        return "silent\t-\t-\t-\t-\t" + clip.Path() + "\n";
    return "trim\t" + std::to_string(in) + "\t" + std::to_string(out) + "\t" +
           Seconds(double(in) / rate) + "\t" + Seconds(double(out) / rate) + "\t" + clip.Path() + "\n";
}

bool ApplyTrimRequest(CWaveFile& clip, const TrimRequest& trim, IProgress& progress,
                      std::string* told)
{
    SilenceTrims found;
    Result r = FindSilenceTrims(clip, trim.options, progress, found);
    if (!r) {
        ReportFailure(clip.Path(), FailureMessage(Job::Open, AsInterrupted(r)));
        return false;
    }
    ApplySilenceTrims(clip, found, trim.options.ends);
    if (trim.report && told) {
        *told += TrimLine(clip, found.silent, trim.json);
    } else if (trim.report) {
        std::lock_guard<std::mutex> lock(OutputMutex());
        WriteResultLocked(TrimLine(clip, found.silent, trim.json));
    }
    return true;
}

} // namespace kadrune::cli
