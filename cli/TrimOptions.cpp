// SPDX-License-Identifier: MIT
#include "TrimOptions.h"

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

std::string TrimLine(const CWaveFile& clip, bool silent, bool json)
{
    if (json) {
        CJsonRecord record(clip.Path());
        record.Fields()["silent"] = silent;
        if (!silent) {
            record.Fields()["skip_in"] = clip.SkipIn();
            record.Fields()["skip_out"] = clip.SkipOut();
        }
        return record.Line();
    }
    if (silent)
        return "silent\t-\t-\t" + clip.Path() + "\n";
    return "trim\t" + std::to_string(clip.SkipIn()) + "\t" + std::to_string(clip.SkipOut()) +
           "\t" + clip.Path() + "\n";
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
