// SPDX-License-Identifier: MIT
#include "SdlApi.h"

#include "Library.h"

namespace kadrune {

namespace {

struct Loaded {
    SdlApi api{};
    bool ok = false;
    std::string error;
};

template <typename F>
bool Take(void* lib, const char* name, F& fn, std::string& error)
{
    fn = reinterpret_cast<F>(os::LibrarySymbol(lib, name));
    if (!fn && error.empty())
        error = std::string("SDL lacks ") + name;
    return fn != nullptr;
}

Loaded Load()
{
    Loaded l;
    // The library stays loaded for the life of the process, as the audio
    // thread may run until exit.
    void* lib = os::OpenLibrary(os::SdlLibraryName(), &l.error);
    if (!lib)
        return l;
    SdlApi& a = l.api;
    // Every call is looked up, so the error names the first one missing.
    bool ok = true;
    ok = Take(lib, "SDL_InitSubSystem", a.InitSubSystem, l.error) && ok;
    ok = Take(lib, "SDL_SetHint", a.SetHint, l.error) && ok;
    ok = Take(lib, "SDL_GetError", a.GetError, l.error) && ok;
    ok = Take(lib, "SDL_GetVersion", a.GetVersion, l.error) && ok;
    ok = Take(lib, "SDL_LogGetOutputFunction", a.LogGetOutputFunction, l.error) && ok;
    ok = Take(lib, "SDL_LogSetOutputFunction", a.LogSetOutputFunction, l.error) && ok;
    ok = Take(lib, "SDL_OpenAudioDevice", a.OpenAudioDevice, l.error) && ok;
    ok = Take(lib, "SDL_PauseAudioDevice", a.PauseAudioDevice, l.error) && ok;
    ok = Take(lib, "SDL_LockAudioDevice", a.LockAudioDevice, l.error) && ok;
    ok = Take(lib, "SDL_UnlockAudioDevice", a.UnlockAudioDevice, l.error) && ok;
    ok = Take(lib, "SDL_CloseAudioDevice", a.CloseAudioDevice, l.error) && ok;
    l.ok = ok;
    return l;
}

} // namespace

const SdlApi* Sdl(std::string* error)
{
    static const Loaded loaded = Load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace kadrune
