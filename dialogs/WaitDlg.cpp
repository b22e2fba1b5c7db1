// SPDX-License-Identifier: MIT
#include "dialogs/WaitDlg.h"
#include "dialogs/UserPrompts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "res/Texts.h"
#include "ui_WaitDlg.h"

namespace kadrune {

namespace {

int g_jobs = 0;
int g_pumpIntervalMs = 10;
bool g_stopJobs = false;
std::vector<std::function<void()>>& Deferred()
{
    static std::vector<std::function<void()>> list;
    return list;
}

void RunDeferredLater()
{
    // Through the loop, so that the job that just ended has returned to
    // its caller before anything it used goes away.
    QTimer::singleShot(0, qApp, [] {
        if (g_jobs > 0)
            return;
        std::vector<std::function<void()>> list;
        list.swap(Deferred());
        for (auto& fn : list)
            fn();
    });
}

} // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent), m_progress(nullptr), m_ui(new Ui::WaitDlg)
{
    m_ui->setupUi(this);
    m_progress = m_ui->IDC_PROGRESS;
    setWindowTitle(texts::Tr(texts::kWaitCaption));
    m_ui->IDCANCEL->setText(texts::Tr(texts::kCancel));
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, [this] {
        m_bCancel = true;
        m_ui->IDCANCEL->setEnabled(false);
    });
    setFixedSize(size());
    // Only Cancel ends it: no minimize, maximize or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
}

QPushButton* CWaitDlg::CancelButton() const
{
    return m_ui->IDCANCEL;
}

QLabel* CWaitDlg::MessageLabel() const
{
    return m_ui->IDC_MESSAGE;
}

QLabel* CWaitDlg::PercentLabel() const
{
    return m_ui->IDC_PERCENT;
}

void CWaitDlg::ShowPercent(uint64_t pos)
{
    const int percent = m_total ? int(std::min<uint64_t>(pos, m_total) * 100 / m_total) : 0;
    if (percent == m_nPercent)
        return;
    m_nPercent = percent;
    m_ui->IDC_PERCENT->setText(QString::number(percent) + QLatin1Char('%'));
}

CWaitDlg::~CWaitDlg()
{
    if (m_bRunning)
        End();
    delete m_ui;
}

bool CWaitDlg::Begin(const std::string& text, uint64_t total)
{
    const bool goesOn = m_bRunning && total == m_total;
    if (!m_bRunning) {
        m_bRunning = true;
        ++g_jobs;
        // A batch begins each file anew; a Cancel holds until the batch ends.
        m_bCancel = false;
        m_ui->IDCANCEL->setEnabled(true);
    }
    m_strMessage = QString::fromStdString(text);
    // A long path loses its middle, so the file's name stays in view.
    QLabel* label = m_ui->IDC_MESSAGE;
    label->setText(QFontMetrics(label->font())
                       .elidedText(m_strMessage, Qt::ElideMiddle, label->width()));
    m_ui->IDC_MESSAGE->setToolTip(m_strMessage);
    // A batch begins each file with the batch's total: its bar goes on.
    if (goesOn)
        return true;
    m_nShift = 0;
    while ((total >> m_nShift) > 0x7fffffffu)
        ++m_nShift;
    // A range of 0..0 would show a busy bar; an empty job shows an empty one.
    m_progress->setRange(0, total ? int(total >> m_nShift) : 1);
    m_progress->setValue(0);
    m_total = total;
    m_nPercent = -1;
    ShowPercent(0);
    // Moving the bar costs a style query even when no pixel changes; set it
    // only when it has moved by about a pixel.
    m_nShown = 0;
    m_nPixel = std::max(1, m_progress->maximum() / std::max(1, m_progress->width()));
    if (!isVisible()) {
        show();
        raise();
        // Paint now, before the first block: let the window be mapped and exposed.
        QCoreApplication::processEvents();
        m_lastPump.start();
    }
    return true;
}

bool CWaitDlg::Step(uint64_t pos)
{
    // The bar and the percentage are set only when the loop runs: setting the
    // bar repaints it at once, and a batch of small files steps thousands of
    // times a second.
    if (g_pumpIntervalMs <= 0 || !m_lastPump.isValid() ||
        m_lastPump.hasExpired(g_pumpIntervalMs)) {
        const int value = int(pos >> m_nShift);
        if (value - m_nShown >= m_nPixel || value < m_nShown) {
            m_progress->setValue(value);
            m_nShown = value;
        }
        ShowPercent(pos);
        Pump();
    }
    // The pump is where a request to stop arrives.
    return !g_stopJobs && !m_bCancel;
}

void CWaitDlg::StopJobs()
{
    g_stopJobs = true;
}

void CWaitDlg::Pump()
{
    QCoreApplication::processEvents();
    m_lastPump.start();
}

void CWaitDlg::End()
{
    if (!m_bRunning)
        return;
    m_bRunning = false;
    hide();
    ReturnFocus(parentWidget());
    if (--g_jobs == 0 && !Deferred().empty())
        RunDeferredLater();
}

bool CWaitDlg::IsJobRunning()
{
    return g_jobs > 0;
}

void CWaitDlg::WhenJobsEnd(std::function<void()> fn)
{
    Deferred().push_back(std::move(fn));
    if (g_jobs == 0)
        RunDeferredLater();
}

void CWaitDlg::SetPumpInterval(int ms)
{
    g_pumpIntervalMs = ms;
}

int CWaitDlg::PumpInterval()
{
    return g_pumpIntervalMs;
}

void CWaitDlg::closeEvent(QCloseEvent* event)
{
    if (m_bRunning)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CWaitDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWaitDlg::reject()
{
    if (!m_bRunning)
        QDialog::reject();
}

} // namespace kadrune
