#include "FormatTime.h"

#include <cstdio>

namespace kadrune {

std::string FormatTime(int32_t s)
{
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%d", s);
    return text;
}

} // namespace kadrune
