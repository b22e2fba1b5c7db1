// SPDX-License-Identifier: MIT
#include "app/ScreenFit.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kadrune {

QRect FitInto(const QRect& wanted, const QRect& available, const QMargins& frame)
{
    const int width = std::min(wanted.width(), available.width() - frame.left() - frame.right());
    const int height = std::min(wanted.height(), available.height() - frame.top() - frame.bottom());
    const int minX = available.left() + frame.left();
    const int minY = available.top() + frame.top();
    const int maxX = available.right() - frame.right() - width + 1;
    const int maxY = available.bottom() - frame.bottom() - height + 1;
    return QRect(std::clamp(wanted.left(), minX, std::max(minX, maxX)),
                 std::clamp(wanted.top(), minY, std::max(minY, maxY)), std::max(1, width),
                 std::max(1, height));
}

QRect FitToScreen(const QRect& wanted, const QScreen* fallback, const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = fallback ? fallback : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // Before the window is shown its frame is unknown: allow for a title bar and borders.
    QMargins frame(4, 32, 4, 4);
    if (window && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    return FitInto(wanted, screen->availableGeometry(), frame);
}

} // namespace kadrune
