// SPDX-License-Identifier: MIT
// Window places fitted to a screen: a size or place remembered on another
// screen, or at another scale, must not leave the window partly off it.
#pragma once

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace kadrune {

// `wanted` (the client area) made no larger than `available` less the
// window frame, then moved so that it and its frame lie inside `available`.
QRect FitInto(const QRect& wanted, const QRect& available, const QMargins& frame);
// The same on the screen that holds the middle of `wanted` (else `fallback`,
// else the primary screen), with the frame the window has or a usual one.
QRect FitToScreen(const QRect& wanted, const QScreen* fallback, const QWidget* window = nullptr);

} // namespace kadrune
