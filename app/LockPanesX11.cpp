// SPDX-License-Identifier: MIT
// The lock keys' state from the X server's keyboard extension. Kept apart:
// Xlib's macros (KeyPress, Status, None...) clash with Qt's and ours.
#include "app/LockPanes.h"

#include <QGuiApplication>

#ifdef KADRUNE_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace kadrune {

#ifdef KADRUNE_HAVE_X11
namespace {

Display* X11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

unsigned ReadKeyboardLocks()
{
    Display* display = X11Display();
    if (!display)
        return 0;
    // XKB's indicator names, in the order of CLockPanes::Lock; a keymap
    // without one leaves that lock off.
    static const char* const kNames[CLockPanes::kLockCount] = {"Kana", "Caps Lock", "Num Lock",
                                                                "Scroll Lock"};
    static Atom atoms[CLockPanes::kLockCount] = {};
    unsigned on = 0;
    for (int i = 0; i < CLockPanes::kLockCount; ++i) {
        if (!atoms[i])
            atoms[i] = XInternAtom(display, kNames[i], False);
        int state = 0;
        if (XkbGetNamedIndicator(display, atoms[i], nullptr, &state, nullptr, nullptr) && state)
            on |= 1u << i;
    }
    return on;
}

bool CanReadKeyboardLocks()
{
    return X11Display() != nullptr;
}
#else
unsigned ReadKeyboardLocks()
{
    return 0;
}

bool CanReadKeyboardLocks()
{
    return false;
}
#endif

} // namespace kadrune
