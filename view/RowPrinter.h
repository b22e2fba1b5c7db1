// SPDX-License-Identifier: MIT
// Printing the clip list: the rows as a table, page after page.
#pragma once

#include <vector>

#include <QFont>

class QPagedPaintDevice;
class QPainter;
class QSize;

namespace kadrune {

class CClipListModel;

class CRowPrinter {
public:
    // widths: the columns' widths on the screen (the page sizes its columns
    // to their texts instead); font: the list's font, made smaller when the
    // table would not fit the page's width.
    CRowPrinter(const CClipListModel& model, std::vector<int> widths, const QFont& font);

    // Paints the rows onto a device already set up (a printer after its
    // dialog, or a PDF writer).
    void PrintRows(QPagedPaintDevice& device) const;
    // Paints one page, a page of `size` device pixels, from row `first` on;
    // returns the first row that did not fit.
    int PaintPage(QPainter& painter, const QSize& size, int first) const;

private:
    // The columns' widths for a page `width` pixels wide, and the font.
    void Layout(QPainter& painter, int width) const;

    const CClipListModel& m_model;
    std::vector<int> m_widths;
    QFont m_font;
    // Worked out once per page width and resolution.
    mutable QFont m_pageFont;
    mutable std::vector<int> m_natural;
    mutable int m_pad = 1;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutDpi = -1;
};

} // namespace kadrune
