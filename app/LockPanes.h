// SPDX-License-Identifier: MIT
// The status bar's lock-key panes: ｶﾅ, CAP, NUM and SCRL, each shown while its
// lock is on. The state is read from the keyboard (XKB on X11, the thread's
// key state on Windows); where the platform cannot tell, the panes stay empty.
#pragma once

#include <array>

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

namespace kadrune {

// The keyboard's locks as bits (1 << CLockPanes::Lock), and whether this
// platform can tell them (app/LockPanesX11.cpp).
unsigned ReadKeyboardLocks();
bool CanReadKeyboardLocks();

class CLockPanes : public QObject {
    Q_OBJECT

public:
    enum Lock { Kana, Caps, Num, Scroll, kLockCount };

    // Adds the four panes to the right of the bar.
    explicit CLockPanes(QStatusBar* bar);
    ~CLockPanes() override;

    QLabel* Pane(Lock lock) const { return m_panes[size_t(lock)]; }
    // The platform can tell the locks' state.
    static bool CanRead();
    // Reads the keyboard now and updates the panes.
    void Refresh();

signals:
    // A pane's text changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, kLockCount> m_panes{};
    unsigned m_shown = 0;
    QTimer m_poll;
};

} // namespace kadrune
