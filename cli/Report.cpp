// SPDX-License-Identifier: MIT
#include "Report.h"

#include <cstdio>
#include <mutex>

#include "cli/Errors.h"
#include "cli/QuoteName.h"
#include "cli/Signals.h"
#include "jobs/Messages.h"

namespace kadrune::cli {

void ReportFailure(const std::string& subject, const FailureParts& parts)
{
    if (parts.reason.empty())
        ReportError(subject, parts.text.c_str());
    else
        ReportError(subject, parts.text.c_str(), parts.reason);
}

void ReportFailure(const std::string& subject, const std::string& message)
{
    ReportFailure(subject, SplitMessage(message));
}

std::string NotWaveMessage(const std::string& path, const CWaveFile& clip)
{
    Result r = clip.LastOpen();
    // Refused after a good open (a progress that could not be shown).
    if (r.Ok())
        r.status = Status::NotWave;
    // The file system tells a missing file or a folder more plainly than the
    // open's errno does.
    if (r.status == Status::OpenFailed || r.Detail().empty()) {
        std::string plain = ReasonForInput(path);
        if (!plain.empty())
            r = Result::Fail(r.status, plain).About(r.path);
    }
    return ExplainedFailureMessage(Job::Open, r);
}

std::string ReportNotWave(const std::string& path, const CWaveFile& clip)
{
    std::string message = NotWaveMessage(path, clip);
    ReportFailure(path, message);
    return message;
}

void PrintBatchSummary(const BatchOptions& opts, const std::string& line, const Json& counts,
                       const std::vector<std::string>& saved)
{
    // Data, not chatter: -q does not hold it back. A closed stdout (SIGPIPE)
    // loses it; the line on stderr still comes.
    if (opts.json && CaughtSignal()) {
        Json j = Json::object();
        j["type"] = "summary";
        j["summary"] = true;
        j["interrupted"] = SignalName(CaughtSignal());
        for (const auto& [key, value] : counts.items())
            j[key] = value;
        Json names = Json::array();
        for (const std::string& name : saved)
            names.push_back(Utf8Lossy(name));
        j["saved"] = std::move(names);
        WriteResult(j.dump() + "\n");
    }
    if (opts.quiet)
        return;
    std::string text = line + "\n";
    if (opts.verbose)
        for (const std::string& name : saved)
            text += "saved: " + QuoteName(name) + "\n";
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace kadrune::cli
