// SPDX-License-Identifier: MIT
#include "app/LockPanes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include "res/Texts.h"

namespace kadrune {

namespace {

// A lock changed in another window is seen this much later at most.
constexpr int kPollMs = 250;

const char* const kTexts[CLockPanes::kLockCount] = {texts::kIndicatorKana, texts::kIndicatorCaps,
                                                     texts::kIndicatorNum, texts::kIndicatorScrl};

// Bit i set while lock i is on (app/LockPanesX11.cpp); 0 where unknown.
unsigned ReadLocks()
{
    return ReadKeyboardLocks();
}

} // namespace

CLockPanes::CLockPanes(QStatusBar* bar) : QObject(bar)
{
    static const char* const kIds[kLockCount] = {"ID_INDICATOR_KANA", "ID_INDICATOR_CAPS",
                                                 "ID_INDICATOR_NUM", "ID_INDICATOR_SCRL"};
    for (int i = 0; i < kLockCount; ++i) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QLatin1String(kIds[i]));
        pane->setAlignment(Qt::AlignCenter);
        // Room for the text whether it shows or not, so the bar does not shift.
        const QFontMetrics metrics(pane->font());
        pane->setMinimumWidth(metrics.horizontalAdvance(texts::Tr(kTexts[i])) +
                              metrics.averageCharWidth() * 2);
        bar->addPermanentWidget(pane);
        m_panes[size_t(i)] = pane;
    }
    if (!CanRead())
        return;
    // Keys pressed in the program's windows update at once; the poll catches
    // locks switched elsewhere.
    qApp->installEventFilter(this);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CLockPanes::Refresh);
    m_poll.start();
    Refresh();
}

CLockPanes::~CLockPanes()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CLockPanes::CanRead()
{
    return CanReadKeyboardLocks();
}

void CLockPanes::Refresh()
{
    const unsigned on = ReadLocks();
    if (on == m_shown)
        return;
    m_shown = on;
    for (int i = 0; i < kLockCount; ++i)
        m_panes[size_t(i)]->setText(on & (1u << i) ? texts::Tr(kTexts[i]) : QString());
    emit changed();
}

bool CLockPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate)
        Refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace kadrune
