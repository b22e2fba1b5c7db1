// SPDX-License-Identifier: MIT
#include "view/RowPrinter.h"

#include <algorithm>
#include <cstdint>

#include <QPagedPaintDevice>
#include <QPainter>

#include "res/Texts.h"
#include "view/ClipListModel.h"
#include "wave/RowTexts.h"

namespace kadrune {

CRowPrinter::CRowPrinter(const CClipListModel& model, std::vector<int> widths, const QFont& font)
    : m_model(model), m_widths(std::move(widths)), m_font(font)
{
    // The page has the eleven columns; the loudness ones describe a scan,
    // not the edits, and stay on the screen.
    m_widths.resize(kColumnCount, 1);
}

void CRowPrinter::PrintRows(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return;
    const QSize size(device.width(), device.height());
    int row = 0;
    for (;;) {
        int next = PaintPage(painter, size, row);
        if (next >= m_model.Count() || next == row)
            break;
        row = next;
        device.newPage();
    }
    painter.end();
}

void CRowPrinter::Layout(QPainter& painter, int width) const
{
    QFont font = m_font;
    QFont bold = m_font;
    bold.setBold(true);
    std::vector<int> natural(kColumnCount, 0);
    int pad = 1;
    const int count = m_model.Count();
    for (int attempt = 0; attempt < 4; ++attempt) {
        painter.setFont(font);
        const QFontMetrics metrics = painter.fontMetrics();
        painter.setFont(bold);
        const QFontMetrics boldMetrics = painter.fontMetrics();
        pad = std::max(1, metrics.averageCharWidth() / 2);
        int total = 0;
        for (int c = 0; c < kColumnCount; ++c) {
            int widest = boldMetrics.horizontalAdvance(QString::fromUtf8(texts::kColumnTitles[c]));
            for (int r = 0; r < count; ++r)
                widest = std::max(widest, metrics.horizontalAdvance(m_model.Text(r, c)));
            natural[size_t(c)] = widest + 2 * pad + 1;
            total += natural[size_t(c)];
        }
        if (total <= width || font.pointSizeF() <= 1)
            break;
        const qreal shrink = qreal(width) / total * 0.98;
        font.setPointSizeF(std::max<qreal>(1, font.pointSizeF() * shrink));
        bold.setPointSizeF(font.pointSizeF());
    }
    m_pageFont = font;
    m_natural = std::move(natural);
    m_pad = pad;
    m_layoutWidth = width;
    m_layoutDpi = painter.device()->logicalDpiX();
}

int CRowPrinter::PaintPage(QPainter& painter, const QSize& size, int first) const
{
    // Each column as wide as its longest text (every row's, so that the
    // pages agree), the spare width shared out evenly. A table wider than
    // the page is printed in a smaller font rather than cut.
    if (m_layoutWidth != size.width() || m_layoutDpi != painter.device()->logicalDpiX())
        Layout(painter, size.width());
    const QFont& font = m_pageFont;
    QFont bold = font;
    bold.setBold(true);
    const std::vector<int>& natural = m_natural;
    const int pad = m_pad;
    const int count = m_model.Count();
    int total = 0;
    for (int w : natural)
        total += w;
    const int spare = std::max(0, size.width() - total);
    std::vector<int> left(kColumnCount + 1, 0);
    for (int c = 0; c < kColumnCount; ++c)
        left[size_t(c) + 1] = left[size_t(c)] + natural[size_t(c)] +
                              int(int64_t(spare) * (c + 1) / kColumnCount - int64_t(spare) * c / kColumnCount);
    left[kColumnCount] = std::max(left[kColumnCount], size.width());

    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int rowHeight = metrics.height() * 3 / 2;
    QPen grid(Qt::black);
    grid.setWidth(std::max(1, rowHeight / 40));

    auto drawRow = [&](int y, auto&& textOf) {
        for (int c = 0; c < kColumnCount; ++c) {
            QRect cell(left[size_t(c)], y, left[size_t(c) + 1] - left[size_t(c)], rowHeight);
            QRect inner = cell.adjusted(pad, 0, -pad, 0);
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, textOf(c));
        }
        painter.setPen(grid);
        painter.drawLine(0, y + rowHeight, size.width(), y + rowHeight);
    };

    int y = 0;
    painter.setFont(bold);
    drawRow(y, [](int c) { return QString::fromUtf8(texts::kColumnTitles[c]); });
    painter.setFont(font);
    y += rowHeight;

    int row = first;
    while (row < count && (y + rowHeight <= size.height() || row == first)) {
        drawRow(y, [&](int c) { return m_model.Text(row, c); });
        y += rowHeight;
        ++row;
    }
    for (int c = 1; c < kColumnCount; ++c)
        painter.drawLine(left[size_t(c)], 0, left[size_t(c)], y);
    return row;
}

} // namespace kadrune
