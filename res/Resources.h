// SPDX-License-Identifier: MIT
// The compiled-in pictures.
#pragma once

#include <QIcon>
#include <QString>

namespace kadrune::res {

// Registers the pictures; the library is static, so its resources need a
// reference to be linked in. Safe to call more than once.
void InitResources();

// The application icon (also the About dialog's picture).
QIcon AppIcon();
// A tool bar picture by its base name: "open", "save", "play", ...
QIcon ToolBarIcon(const char* name);

} // namespace kadrune::res
