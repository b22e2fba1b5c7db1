// SPDX-License-Identifier: MIT
#include "Messages.h"

namespace kadrune {

namespace {

const CatalogEntry kCatalog[] = {
    {texts::kNotWave, "The file is not recognised as a WAV file"},
    {texts::kAllocError, "VozoRod Memory alloc error"},
    {texts::kSaveFailed, "The file could not be saved"},
    {texts::kSelectWave, "Select WAV files"},
    {texts::kMixedFormats, "The WAV files differ in their settings"},
    {texts::kJoinSameFile, "The output cannot be one of the files being joined"},
    {texts::kExportSameFile, "The output cannot be the source file itself"},
};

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

// The reason of a failure that came without one; `explained`: every status
// gets one (the window shows the first few with their text alone).
const char* DefaultReason(Job job, Status status, bool explained)
{
    switch (status) {
    case Status::InUse:
        return texts::kReasonInUse;
    case Status::Changed:
        return texts::kReasonChanged;
    case Status::NotReplaceable:
        return texts::kReasonNotReplaceable;
    case Status::Interrupted:
        return texts::kReasonInterrupted;
    default:
        break;
    }
    if (!explained)
        return "";
    switch (status) {
    case Status::NotWave:
        return texts::kReasonNotWave;
    case Status::Mismatch:
        return texts::kReasonMixedFormats;
    case Status::SameFile:
        return job == Job::Join ? texts::kReasonJoinSameFile : texts::kReasonExportSameFile;
    case Status::NothingSelected:
        return texts::kReasonNothingSelected;
    case Status::OpenFailed:
        return texts::kReasonOpenFailed;
    case Status::ReadFailed:
        return texts::kReasonReadFailed;
    case Status::WriteFailed:
        return texts::kReasonWriteFailed;
    case Status::EmptyRegion:
        return texts::kReasonEmptyRegion;
    case Status::Cancelled:
        return texts::kReasonCancelled;
    default:
        return "";
    }
}

FailureParts Compose(Job job, const Result& r, bool explained)
{
    if (r.Ok())
        return {};
    FailureParts parts{MessageText(FixedText(job, r.status)), r.Detail()};
    if (parts.reason.empty())
        parts.reason = DefaultReason(job, r.status, explained);
    if (!r.path.empty())
        parts.reason = parts.reason.empty() ? r.path : r.path + ": " + parts.reason;
    return parts;
}

std::string Joined(const FailureParts& parts)
{
    return parts.reason.empty() ? parts.text : parts.text + "\n" + parts.reason;
}

} // namespace

std::span<const CatalogEntry> MessageCatalog()
{
    return kCatalog;
}

const char* MessageText(const char* source)
{
    return Localize(kCatalog, source);
}

std::string FailureMessage(Job job, const Result& r)
{
    return Joined(Compose(job, r, false));
}

std::string ExplainedFailureMessage(Job job, const Result& r)
{
    return Joined(Compose(job, r, true));
}

FailureParts SplitMessage(const std::string& message)
{
    const size_t nl = message.find('\n');
    if (nl == std::string::npos)
        return {message, {}};
    FailureParts parts{message.substr(0, nl), message.substr(nl + 1)};
    for (size_t at = parts.reason.find('\n'); at != std::string::npos; at = parts.reason.find('\n', at))
        parts.reason.replace(at, 1, ": ");
    return parts;
}

FailureParts FailureMessageParts(Job job, const Result& r)
{
    return Compose(job, r, false);
}

FailureParts ExplainedFailureParts(Job job, const Result& r)
{
    return Compose(job, r, true);
}

} // namespace kadrune
