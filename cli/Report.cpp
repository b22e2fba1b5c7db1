// SPDX-License-Identifier: MIT
#include "Report.h"

#include "cli/Errors.h"
#include "jobs/Messages.h"

namespace kadrune::cli {

void ReportFailure(const std::string& subject, const std::string& message)
{
    const size_t nl = message.find('\n');
    if (nl == std::string::npos) {
        ReportError(subject, message.c_str());
        return;
    }
    std::string reason = message.substr(nl + 1);
    for (size_t at = reason.find('\n'); at != std::string::npos; at = reason.find('\n', at))
        reason.replace(at, 1, ": ");
    ReportError(subject, message.substr(0, nl).c_str(), reason);
}

std::string NotWaveMessage(const std::string& path, const CWaveFile& clip)
{
    Result r = clip.LastOpen();
    // Refused after a good open (a progress that could not be shown).
    if (r.Ok())
        r.status = Status::NotWave;
    // The file system tells a missing file or a folder more plainly than the
    // open's errno does.
    if (r.status == Status::OpenFailed || r.reason.empty()) {
        std::string plain = ReasonForInput(path);
        if (!plain.empty())
            r.reason = plain;
    }
    return ExplainedFailureMessage(Job::Open, r);
}

std::string ReportNotWave(const std::string& path, const CWaveFile& clip)
{
    std::string message = NotWaveMessage(path, clip);
    ReportFailure(path, message);
    return message;
}

} // namespace kadrune::cli
