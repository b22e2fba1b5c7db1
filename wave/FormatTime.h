// The time text of every time column: "s", "m:ss" or "h:mm:ss".
#pragma once

#include <cstdint>
#include <string>

namespace kadrune {

// Below 60 seconds (zero and negative counts included) the plain number;
// hours are not limited to two digits.
std::string FormatTime(int32_t seconds);

} // namespace kadrune
