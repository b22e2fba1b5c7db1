// SPDX-License-Identifier: MIT
#include "ShellFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace kadrune::test {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

CancelPress::CancelPress(std::function<bool(CWaitDlg&)> when) : m_interval(CWaitDlg::PumpInterval())
{
    if (!when)
        when = [](CWaitDlg& w) { return w.m_progress->value() > w.m_progress->maximum() / 8; };
    CWaitDlg::SetPumpInterval(0);
    m_poll.setInterval(0);
    QObject::connect(&m_poll, &QTimer::timeout, [this, when] {
        auto* wait = qobject_cast<CWaitDlg*>(QApplication::activeModalWidget());
        if (!wait || !when(*wait))
            return;
        m_poll.stop();
        message = wait->MessageLabel()->text();
        percent = wait->PercentLabel()->text();
        cancelShown = wait->CancelButton()->isVisible() && wait->CancelButton()->isEnabled();
        QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
        pressed = true;
    });
    m_poll.start();
}

CancelPress::~CancelPress()
{
    CWaitDlg::SetPumpInterval(m_interval);
}

CKadruneApp* ShellTest::App() const
{
    return static_cast<CKadruneApp*>(QCoreApplication::instance());
}

void ShellTest::SetUp()
{
    // Every test starts with no settings of earlier ones.
    QSettings().clear();
}

void ShellTest::TearDown()
{
    App()->ExitInstance();
}

void ShellTest::Start(const QStringList& args)
{
    ASSERT_TRUE(App()->InitInstance(args, [](QWidget* parent) { return new ShellView(parent); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    // The named files are listed once the window has painted.
    if (!App()->CommandLineListed()) {
        QSignalSpy listed(App(), &CKadruneApp::commandLineListed);
        ASSERT_TRUE(listed.wait(120000));
    }
}

QString ShellTest::Wav(const std::string& name, size_t bytes)
{
    WavBuilder::Pcm(1, 8000, 8, Pattern(bytes)).Write(dir / name);
    return QString::fromStdString((dir / name).string());
}

QString ShellTest::Text(const std::string& name, const std::string& content)
{
    WriteAll(dir / name, Bytes(content.begin(), content.end()));
    return QString::fromStdString((dir / name).string());
}

std::vector<QString> ShellTest::FileNames() const
{
    std::vector<QString> names;
    for (int row = 0; row < View()->GetItemCount(); ++row)
        names.push_back(View()->GetItemText(row, 0));
    return names;
}

} // namespace kadrune::test
