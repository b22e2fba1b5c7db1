// SPDX-License-Identifier: MIT
#include "Library.h"

#if defined(_WIN32)
#include "Win32Text.h"
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kadrune::os {

#if defined(_WIN32)

const char* SdlLibraryName()
{
    return "SDL2.dll";
}

void* OpenLibrary(const char* name, std::string* error)
{
    HMODULE lib = LoadLibraryW(Wide(name).c_str());
    if (!lib && error)
        *error = std::string(name) + " cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(lib);
}

void* LibrarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

const char* SdlLibraryName()
{
    return "libSDL2-2.0.so.0";
}

void* OpenLibrary(const char* name, std::string* error)
{
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib && error) {
        const char* why = dlerror();
        *error = why ? why : std::string(name) + " cannot be loaded";
    }
    return lib;
}

void* LibrarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}

#endif

} // namespace kadrune::os
