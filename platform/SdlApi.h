// SPDX-License-Identifier: MIT
// SDL2, loaded the first time something plays: a command that never plays
// pays nothing for the audio stack's libraries.
#pragma once

#include <SDL.h>

#include <string>

namespace kadrune {

// The SDL calls the audio backend makes.
struct SdlApi {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetVersion) GetVersion;
    decltype(&SDL_LogGetOutputFunction) LogGetOutputFunction;
    decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_LockAudioDevice) LockAudioDevice;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
};

// Loads the library once; null (and *error says why) when it is missing or
// lacks a call.
const SdlApi* Sdl(std::string* error = nullptr);

} // namespace kadrune
