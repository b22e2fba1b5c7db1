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

OptionResult TakeTrimOption(int argc, char** argv, int& i, TrimRequest& trim, std::string* error)
{
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (name != "--trim-silence" && name != "--trim-margin" && name != "--trim-ends")
        return OptionResult::NotAnEdit;
    std::string value;
    if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        ++i;
    } else if (name == "--trim-silence") {
        // Its value is optional, so only "=DB" gives one.
        trim.on = true;
        ++i;
        return OptionResult::Taken;
    } else {
        if (i + 1 >= argc) {
            if (error)
                *error = name + ": " + texts::kCliNeedsValue;
            return OptionResult::Bad;
        }
        value = argv[i + 1];
        i += 2;
    }
    auto bad = [&](const char* what) {
        if (error)
            *error = name + ": " + what + ": " + value;
        return OptionResult::Bad;
    };
    if (name == "--trim-silence") {
        if (!ParseDecimal(value, kMinSilenceDb, 0.0, trim.options.thresholdDb))
            return bad(texts::kCliBadSilence);
    } else if (name == "--trim-margin") {
        if (!ParseDecimal(value, 0.0, kMaxTrimMargin, trim.options.marginSeconds))
            return bad(texts::kCliBadMargin);
    } else if (value == "start" || value == "end" || value == "both") {
        trim.options.ends = value == "start" ? TrimEnds::Start : value == "end" ? TrimEnds::End
                                                                                : TrimEnds::Both;
    } else {
        return bad(texts::kCliBadEnds);
    }
    trim.on = true;
    return OptionResult::Taken;
}

std::string TrimLine(const CWaveFile& clip, bool silent, bool json)
{
    if (json) {
        CJsonWriter w;
        w.BeginObject().Member("file", clip.m_strPath).Key("silent").Bool(silent);
        if (!silent)
            w.Member("skipIn", int64_t(clip.m_dwSkipIn)).Member("skipOut", int64_t(clip.m_dwSkipOut));
        return w.EndObject().Text() + "\n";
    }
    if (silent)
        return "silent\t-\t-\t" + clip.m_strPath + "\n";
    return "trim\t" + std::to_string(clip.m_dwSkipIn) + "\t" + std::to_string(clip.m_dwSkipOut) +
           "\t" + clip.m_strPath + "\n";
}

bool ApplyTrimRequest(CWaveFile& clip, const TrimRequest& trim, IProgress& progress)
{
    SilenceTrims found;
    Result r = FindSilenceTrims(clip, trim.options, progress, found);
    if (!r) {
        ReportFailure(clip.m_strPath, FailureMessage(Job::Open, AsInterrupted(r)));
        return false;
    }
    ApplySilenceTrims(clip, found, trim.options.ends);
    if (trim.report) {
        std::lock_guard<std::mutex> lock(OutputMutex());
        WriteResultLocked(TrimLine(clip, found.silent, trim.json));
    }
    return true;
}

} // namespace kadrune::cli
