// SPDX-License-Identifier: MIT
// Names as the terminal may show them: a name with control characters (or
// bytes that are no UTF-8) is quoted the way `ls` quotes it in its
// shell-escape style, so that no escape sequence in a file name reaches the
// terminal; any other name is left as it is.
#pragma once

#include <string>

namespace kadrune::cli {

std::string QuoteName(const std::string& name);

// Any text with names inside (a reason): each unsafe byte as \ooo.
std::string EscapeControls(const std::string& text);

} // namespace kadrune::cli
