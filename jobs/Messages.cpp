// SPDX-License-Identifier: MIT
#include "Messages.h"

namespace kadrune {

namespace {

const char* FixedText(Job job, Status status)
{
    switch (job) {
    case Job::Open:
        return texts::kNotWave;
    case Job::Save:
        return texts::kSaveFailed;
    case Job::Join:
        if (status == Status::NothingSelected)
            return texts::kSelectWave;
        if (status == Status::Mismatch)
            return texts::kMixedFormats;
        if (status == Status::SameFile)
            return texts::kJoinSameFile;
        return texts::kSaveFailed;
    case Job::Export:
        if (status == Status::SameFile)
            return texts::kExportSameFile;
        return texts::kSaveFailed;
    }
    return texts::kSaveFailed;
}

// The reason of a failure that came without one.
const char* DefaultReason(Status status)
{
    switch (status) {
    case Status::InUse:
        return "in use by another Kadrune job";
    case Status::Changed:
        return "file changed while it was being saved";
    case Status::NotReplaceable:
        return "not a regular file this user may write";
    case Status::Interrupted:
        return "interrupted; nothing was written";
    default:
        return "";
    }
}

} // namespace

std::string FailureMessage(Job job, const Result& r)
{
    if (r.Ok())
        return std::string();
    std::string message = FixedText(job, r.status);
    const std::string reason = r.reason.empty() ? DefaultReason(r.status) : r.reason;
    if (!reason.empty())
        message += "\n" + reason;
    return message;
}

} // namespace kadrune
