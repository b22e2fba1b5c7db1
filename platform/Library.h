// SPDX-License-Identifier: MIT
// Shared libraries opened at run time (dlopen; LoadLibraryW on Windows).
#pragma once

#include <string>

namespace kadrune::os {

// The audio library's file name on this system.
const char* SdlLibraryName();
// null with *error set when it cannot be loaded; never unloaded.
void* OpenLibrary(const char* name, std::string* error);
void* LibrarySymbol(void* library, const char* name);

} // namespace kadrune::os
