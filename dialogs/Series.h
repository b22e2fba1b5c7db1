// SPDX-License-Identifier: MIT
// A dialog run once for each selected row: its title names the row's file
// and its place in the series, and a button (and Shift+Escape) cancels the
// rest of the series. Escape and Cancel still cancel this row alone.
#pragma once

#include <cstddef>

#include <QString>

class QDialog;
class QPushButton;

namespace kadrune {

// What exec returns when the user cancelled the rest of the series.
constexpr int kCancelRest = 2;

// "Volume Control — take03.wav (3/10)"; the count is left out for one row.
QString SeriesTitle(const QString& caption, const QString& fileName, size_t index, size_t count);

// Sets the title and, for more than one row, shows the dialog's button that
// cancels the rest (made once, beside the dialog's Cancel). Returns it, or
// null for one row.
QPushButton* ShowSeries(QDialog& dlg, const QString& caption, const QString& fileName,
                        size_t index, size_t count);

} // namespace kadrune
