// SPDX-License-Identifier: MIT
// The lock keys' state from the X server's keyboard extension, or on
// Windows from the keyboard state Windows keeps for the program's thread
// (Qt has no call of its own for it). Kept apart: Xlib's and windows.h's
// macros (KeyPress, Status, None...) clash with Qt's and ours.
#include "app/LockPanes.h"

#include <QGuiApplication>

#ifdef KADRUNE_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#elif defined(_WIN32)
#include <windows.h>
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
#elif defined(_WIN32)
unsigned ReadKeyboardLocks()
{
    // In the order of CLockPanes::Lock; the low bit is the toggle.
    static const int kKeys[CLockPanes::kLockCount] = {VK_KANA, VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    unsigned on = 0;
    for (int i = 0; i < CLockPanes::kLockCount; ++i)
        if (GetKeyState(kKeys[i]) & 1)
            on |= 1u << i;
    return on;
}

bool CanReadKeyboardLocks()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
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
