// SPDX-License-Identifier: MIT
// The window on a real X server (Xvfb): the lock-key panes read from XKB as
// xdotool switches the locks, and the window's first size and a remembered
// one on a screen of known size. Run through xvfb-run (tests/shell/CMakeLists.txt).
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include "ShellFixture.h"
#include "app/LockPanes.h"
#include "dialogs/WaitDlg.h"

namespace kadrune::test {
namespace {

class DeskX11Test : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    QString Pane(const char* id) const { return Frame()->StatusBar()->findChild<QLabel*>(id)->text(); }
    std::vector<QString> Panes() const
    {
        return {Pane("ID_INDICATOR_KANA"), Pane("ID_INDICATOR_CAPS"), Pane("ID_INDICATOR_NUM"),
                Pane("ID_INDICATOR_SCRL")};
    }
    // Presses the key on the X server, then waits for the panes to change.
    void Press(const char* key)
    {
        auto* panes = Frame()->StatusBar()->findChild<CLockPanes*>();
        ASSERT_NE(panes, nullptr);
        QSignalSpy changed(panes, &CLockPanes::changed);
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)}), 0);
        ASSERT_TRUE(changed.wait(20000)) << key;
    }
};

TEST_F(DeskX11Test, LockPanesFollowCapsLockAndNumLock)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    Start();
    ASSERT_TRUE(CLockPanes::CanRead());
    // A fresh X server starts with every lock off.
    ASSERT_EQ(Panes(), (std::vector<QString>{Q(""), Q(""), Q(""), Q("")}));
    const struct {
        const char* key;
        std::vector<QString> panes;
    } steps[] = {
        {"Caps_Lock", {Q(""), Q("CAP"), Q(""), Q("")}},
        {"Num_Lock", {Q(""), Q("CAP"), Q("NUM"), Q("")}},
        {"Caps_Lock", {Q(""), Q(""), Q("NUM"), Q("")}},
        {"Num_Lock", {Q(""), Q(""), Q(""), Q("")}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        Press(step.key);
        EXPECT_EQ(Panes(), step.panes);
    }
}

// Wider than the old 960: every one of the fourteen columns in view.
TEST_F(DeskX11Test, TheFirstWindowShowsEveryColumn)
{
    Start();
    CKadruneView* view = Frame()->GetActiveView();
    ASSERT_GE(Frame()->screen()->availableGeometry().width(), 1300) << "run Xvfb with a wider screen";
    QHeaderView* head = view->header();
    ASSERT_EQ(head->count(), 14);
    const int last = head->count() - 1;
    EXPECT_LE(head->sectionViewportPosition(last) + head->sectionSize(last), view->viewport()->width());
    EXPECT_EQ(head->sectionViewportPosition(0), 0);
}

// A place remembered on a bigger screen (or at a smaller scale) comes back
// inside this screen, whole.
TEST_F(DeskX11Test, ARememberedPlaceIsFittedToTheScreen)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // Saved by a window on a screen twice the size.
        QWidget big;
        big.setGeometry(avail.x() + avail.width() / 2, avail.y() + 40, avail.width() * 3 / 2,
                        avail.height() * 3 / 2);
        QSettings().setValue(QStringLiteral("Window/Geometry"), big.saveGeometry());
    }
    Start();
    const QRect frame = Frame()->frameGeometry();
    EXPECT_TRUE(avail.contains(Frame()->geometry())) << frame.x() << "," << frame.y() << " "
                                                     << frame.width() << "x" << frame.height();
    EXPECT_LE(Frame()->width(), avail.width());
    EXPECT_LE(Frame()->height(), avail.height());
}

// What the wait window says on the server, where window managers read it
// (openbox ignores the Motif hints' functions): a modal dialog transient for
// the main window, whose least size is its largest, so it cannot be maximized.
TEST_F(DeskX11Test, TheWaitWindowIsAFixedDialogOfTheMainWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "xprop is not installed";
    Start();
    CWaitDlg dlg(Frame());
    ASSERT_TRUE(dlg.Begin("a.wav", 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dlg.winId()),
                                          QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                          QStringLiteral("WM_TRANSIENT_FOR"),
                                          QStringLiteral("WM_NORMAL_HINTS")});
    ASSERT_TRUE(xprop.waitForFinished(20000));
    const QString props = QString::fromUtf8(xprop.readAllStandardOutput());
    dlg.End();
    const QRegularExpressionMatch type =
        QRegularExpression(QStringLiteral("_NET_WM_WINDOW_TYPE\\(ATOM\\) = (\\S+?)[,\\n]")).match(props);
    ASSERT_TRUE(type.hasMatch()) << props.toStdString();
    EXPECT_EQ(type.captured(1), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")) << props.toStdString();
    EXPECT_TRUE(props.contains(QStringLiteral("window id # 0x") +
                               QString::number(Frame()->winId(), 16)))
        << props.toStdString();
    const QRegularExpressionMatch least =
        QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(props);
    const QRegularExpressionMatch most =
        QRegularExpression(QStringLiteral("maximum size: (\\d+) by (\\d+)")).match(props);
    ASSERT_TRUE(least.hasMatch() && most.hasMatch()) << props.toStdString();
    EXPECT_EQ(least.captured(1), most.captured(1));
    EXPECT_EQ(least.captured(2), most.captured(2));
}

} // namespace
} // namespace kadrune::test
