// SPDX-License-Identifier: MIT
#include "Result.h"

#include "Os.h"

#include <cstring>

namespace kadrune {

// Turns the codes of a failed operation into one line of English. Detail appends the fault's text
// and the system's text to the words of detail, and Reason puts the path in front.
std::string ErrnoText(int err)
{
    return os::ErrorText(err);
}

const char* FaultText(Fault fault)
{
    switch (fault) {
    case Fault::InUse: return reasons::kInUse;
    case Fault::Changed: return reasons::kChanged;
    case Fault::ListedChanged: return reasons::kListedChanged;
    case Fault::NotRegular: return reasons::kNotRegular;
    case Fault::ReadOnly: return reasons::kReadOnly;
    case Fault::Owner: return reasons::kOwner;
    case Fault::HardLinked: return reasons::kHardLinked;
    case Fault::EndsEarly: return reasons::kEndsEarly;
    case Fault::None:
    case Fault::Format: break;
    }
    return "";
}

namespace {

void Join(std::string& text, const std::string& part)
{
    // An empty part adds no separator, so a path without detail gets no trailing colon.
    if (part.empty())
        return;
    if (!text.empty())
        text += ": ";
    text += part;
}

} // namespace

std::string Result::Detail() const
{
    std::string text = reason;
    Join(text, FaultText(fault));
    if (error)
        Join(text, ErrnoText(error));
    return text;
}

std::string Result::Reason() const
{
    std::string text = path;
    // With path "a.wav" and only Fault::EndsEarly set, this gives "a.wav: the file ends early".
    Join(text, Detail());
    return text;
}

} // namespace kadrune
