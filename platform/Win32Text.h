// SPDX-License-Identifier: MIT
// Windows only: UTF-8 <-> UTF-16, the long form of a path, and errno for a
// Win32 error.
#pragma once

#include <string>

namespace kadrune::os {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// path made absolute and given the \\?\ prefix (\\?\UNC\ for a share), so
// that no length limit and no reserved name applies.
std::wstring LongPath(const std::string& path);
int ErrnoFor(unsigned long win32Error);

} // namespace kadrune::os
