// SPDX-License-Identifier: MIT
// Runs a function once a window has painted for the first time, from the
// event loop, so that whatever it does comes after the window is seen.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace kadrune {

// fn runs once, after widget's first paint (or after a while, for a window
// that never paints, as one started minimized); not when context goes first.
void WhenPainted(QWidget* widget, QObject* context, std::function<void()> fn);

} // namespace kadrune
