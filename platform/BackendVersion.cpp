// SPDX-License-Identifier: MIT
#include "BackendVersion.h"

#include "SdlApi.h"

namespace kadrune {

namespace {
std::string Text(const SDL_version& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
} // namespace

std::string AudioBackendVersion()
{
    SDL_version built;
    SDL_VERSION(&built);
    std::string error;
    const SdlApi* sdl = Sdl(&error);
    if (!sdl)
        return "SDL not available (built with " + Text(built) + "): " + error;
    SDL_version linked;
    sdl->GetVersion(&linked);
    std::string text = "SDL " + Text(linked);
    if (Text(built) != Text(linked))
        text += " (built with " + Text(built) + ")";
    return text;
}

} // namespace kadrune
