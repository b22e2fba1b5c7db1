// SPDX-License-Identifier: MIT
#include "dialogs/Series.h"

#include <algorithm>
#include <vector>

#include <QDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "res/Texts.h"

namespace kadrune {

namespace {

constexpr const char* kRestName = "IDC_CANCEL_REST";

// The rest button goes into the row of buttons that holds Cancel, and the
// row is spread again over the dialog's width.
QPushButton* MakeRestButton(QDialog& dlg)
{
    auto* cancel = dlg.findChild<QPushButton*>(QStringLiteral("IDCANCEL"));
    auto* rest = new QPushButton(texts::Tr(texts::kCancelRest), &dlg);
    rest->setObjectName(QLatin1String(kRestName));
    rest->setAutoDefault(false);
    rest->setToolTip(texts::Tr(texts::kCancelRestTip));
    rest->setAccessibleDescription(texts::Tr(texts::kCancelRestTip));
    QObject::connect(rest, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(kCancelRest); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape), &dlg);
    QObject::connect(shortcut, &QShortcut::activated, &dlg, [&dlg] { dlg.done(kCancelRest); });
    if (!cancel)
        return rest;
    std::vector<QPushButton*> row;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b != rest && b->parentWidget() == cancel->parentWidget() && b->y() == cancel->y())
            row.push_back(b);
    std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    row.push_back(rest);
    const int gap = 8;
    int total = 0;
    for (QPushButton* b : row) {
        b->resize(std::max(b->width(), b->sizeHint().width()), cancel->height());
        total += b->width();
    }
    total += gap * int(row.size() - 1);
    const int width = std::max(dlg.width(), total + 2 * gap);
    if (width > dlg.width())
        dlg.setFixedWidth(width);
    int x = (width - total) / 2;
    for (QPushButton* b : row) {
        b->move(x, cancel->y());
        x += b->width() + gap;
    }
    // In the tab order right after Cancel.
    QWidget::setTabOrder(cancel, rest);
    return rest;
}

} // namespace

QString SeriesTitle(const QString& caption, const QString& fileName, size_t index, size_t count)
{
    QString title = caption + QStringLiteral(" — ") + fileName;
    if (count > 1)
        title += QStringLiteral(" (%1/%2)").arg(qulonglong(index + 1)).arg(qulonglong(count));
    return title;
}

QPushButton* ShowSeries(QDialog& dlg, const QString& caption, const QString& fileName,
                        size_t index, size_t count)
{
    dlg.setWindowTitle(SeriesTitle(caption, fileName, index, count));
    auto* rest = dlg.findChild<QPushButton*>(QLatin1String(kRestName));
    if (count <= 1) {
        if (rest)
            rest->hide();
        return nullptr;
    }
    if (!rest)
        rest = MakeRestButton(dlg);
    rest->show();
    return rest;
}

} // namespace kadrune
