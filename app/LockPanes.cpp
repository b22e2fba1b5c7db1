// SPDX-License-Identifier: MIT
#include "app/LockPanes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include "res/Texts.h"

#ifdef KADRUNE_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace kadrune {

namespace {

// A lock changed in another window is seen this much later at most.
constexpr int kPollMs = 250;

const char* const kTexts[CLockPanes::kLockCount] = {texts::kIndicatorKana, texts::kIndicatorCaps,
                                                     texts::kIndicatorNum, texts::kIndicatorScrl};

#ifdef KADRUNE_HAVE_X11
Display* X11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
#endif

// Bit i set while lock i is on.
unsigned ReadLocks()
{
    unsigned on = 0;
#ifdef KADRUNE_HAVE_X11
    Display* display = X11Display();
    if (!display)
        return 0;
    // XKB's indicator names; a keymap without one leaves that lock off.
    static const char* const kNames[CLockPanes::kLockCount] = {"Kana", "Caps Lock", "Num Lock",
                                                                "Scroll Lock"};
    static Atom atoms[CLockPanes::kLockCount] = {};
    for (int i = 0; i < CLockPanes::kLockCount; ++i) {
        if (!atoms[i])
            atoms[i] = XInternAtom(display, kNames[i], False);
        Bool state = False;
        if (XkbGetNamedIndicator(display, atoms[i], nullptr, &state, nullptr, nullptr) && state)
            on |= 1u << i;
    }
#endif
    return on;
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
        pane->setMinimumWidth(metrics.horizontalAdvance(QString::fromUtf8(kTexts[i])) +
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
#ifdef KADRUNE_HAVE_X11
    return X11Display() != nullptr;
#else
    return false;
#endif
}

void CLockPanes::Refresh()
{
    const unsigned on = ReadLocks();
    if (on == m_shown)
        return;
    m_shown = on;
    for (int i = 0; i < kLockCount; ++i)
        m_panes[size_t(i)]->setText(on & (1u << i) ? QString::fromUtf8(kTexts[i]) : QString());
    emit changed();
}

bool CLockPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate)
        Refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace kadrune
