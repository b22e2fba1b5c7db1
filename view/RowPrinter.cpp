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

int CRowPrinter::PaintPage(QPainter& painter, const QSize& size, int first) const
{
    // The columns keep their proportions on the screen, spread over the
    // page's width; the text is the list's font at the device's resolution.
    int total = 0;
    for (int c = 0; c < kColumnCount; ++c)
        total += std::max(1, m_widths[size_t(c)]);
    std::vector<int> left(kColumnCount + 1, 0);
    int sum = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        left[size_t(c)] = int(int64_t(size.width()) * sum / total);
        sum += std::max(1, m_widths[size_t(c)]);
    }
    left[kColumnCount] = size.width();

    painter.setFont(m_font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int rowHeight = metrics.height() * 3 / 2;
    const int pad = std::max(1, metrics.averageCharWidth() / 2);
    QPen grid(Qt::black);
    grid.setWidth(std::max(1, rowHeight / 40));

    auto drawRow = [&](int y, auto&& textOf) {
        for (int c = 0; c < kColumnCount; ++c) {
            QRect cell(left[size_t(c)], y, left[size_t(c) + 1] - left[size_t(c)], rowHeight);
            QRect inner = cell.adjusted(pad, 0, -pad, 0);
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(textOf(c), Qt::ElideRight, inner.width()));
        }
        painter.setPen(grid);
        painter.drawLine(0, y + rowHeight, size.width(), y + rowHeight);
    };

    int y = 0;
    QFont bold = m_font;
    bold.setBold(true);
    painter.setFont(bold);
    drawRow(y, [](int c) { return QString::fromUtf8(texts::kColumnTitles[c]); });
    painter.setFont(m_font);
    y += rowHeight;

    int row = first;
    const int count = m_model.Count();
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
