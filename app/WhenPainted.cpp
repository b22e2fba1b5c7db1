// SPDX-License-Identifier: MIT
#include "app/WhenPainted.h"

#include <memory>
#include <utility>

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kadrune {

namespace {

// A window that is never shown on screen still gets its files after this.
constexpr int kUnpaintedMs = 3000;

class CFirstPaint : public QObject {
public:
    CFirstPaint(QWidget* widget, QObject* context, std::function<void()> fn)
        : QObject(widget), m_context(context), m_fn(std::move(fn))
    {
        widget->installEventFilter(this);
        QTimer::singleShot(kUnpaintedMs, this, [this] { Fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint has reached the screen.
            QTimer::singleShot(0, this, [this] { Fire(); });
        }
        return false;
    }

private:
    void Fire()
    {
        if (!m_fn)
            return;
        std::function<void()> fn = std::move(m_fn);
        m_fn = nullptr;
        parent()->removeEventFilter(this);
        if (m_context)
            fn();
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_fn;
};

} // namespace

void WhenPainted(QWidget* widget, QObject* context, std::function<void()> fn)
{
    new CFirstPaint(widget, context, std::move(fn));
}

} // namespace kadrune
