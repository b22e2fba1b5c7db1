/* SPDX-License-Identifier: MIT */
/* The Windows build's configuration of Debian's SDL2 headers: only the
 * declarations are used (the library is loaded at run time), so the
 * portable defaults serve. */
#include "SDL_platform.h"
#define HAVE_STDINT_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDARG_H 1
