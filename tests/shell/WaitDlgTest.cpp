// SPDX-License-Identifier: MIT
// The progress window's protocol: begin, steps, end; what it lets through
// while a job runs, and a quit asked for meanwhile.
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "ShellFixture.h"
#include "app/QtEventLoop.h"
#include "dialogs/WaitDlg.h"
#include "jobs/Jobs.h"

namespace kadrune::test {
namespace {

class WaitDlgTest : public ::testing::Test {
protected:
    void SetUp() override { CWaitDlg::SetPumpInterval(0); }
    void TearDown() override { CWaitDlg::SetPumpInterval(m_interval); }

    const int m_interval = CWaitDlg::PumpInterval();
};

QLabel* MessageLine(CWaitDlg& dlg)
{
    return dlg.findChild<QLabel*>(QStringLiteral("IDC_MESSAGE"));
}

// A batch's window: each file begins with the batch's bytes, and the bar and
// percentage go on over the whole batch, weighted by the files' sizes.
TEST_F(WaitDlgTest, ABatchBarCoversTheWholeBatch)
{
    CWaitDlg dlg(nullptr);
    {
        // 300 and 100 bytes: the first file's half is 150 of 400.
        CBatchProgress batch(dlg, 2, {300, 100});
        batch.BeginFile(0);
        ASSERT_TRUE(batch.Begin("/a.wav", 10));
        batch.Step(5);
        EXPECT_EQ(dlg.m_progress->maximum(), 400);
        EXPECT_EQ(dlg.m_progress->value(), 150);
        EXPECT_EQ(dlg.PercentLabel()->text(), Q("37%"));
        batch.Step(10);
        batch.BeginFile(1);
        ASSERT_TRUE(batch.Begin("/b.wav", 4));
        // The next file keeps the bar where the first one left it.
        EXPECT_EQ(MessageLine(dlg)->text(), Q("2 / 2  /b.wav"));
        EXPECT_EQ(dlg.m_progress->value(), 300);
        EXPECT_EQ(dlg.PercentLabel()->text(), Q("75%"));
        batch.Step(4);
        EXPECT_EQ(dlg.m_progress->value(), 400);
        EXPECT_EQ(dlg.PercentLabel()->text(), Q("100%"));
    }
    EXPECT_FALSE(dlg.isVisible());
}

// Only Cancel ends a job: no minimize or maximize box that would do nothing.
TEST_F(WaitDlgTest, TheWindowHasNoMinimizeOrMaximizeBox)
{
    CWaitDlg dlg(nullptr);
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
}

TEST_F(WaitDlgTest, ShowsTextAndBarForTheJobThenVanishes)
{
    CWaitDlg dlg(nullptr);
    EXPECT_TRUE(dlg.m_strMessage.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(CWaitDlg::IsJobRunning());

    ASSERT_TRUE(dlg.Begin("/music/テスト.wav", 1000));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(CWaitDlg::IsJobRunning());
    EXPECT_EQ(dlg.windowTitle(), Q("Please wait"));
    EXPECT_EQ(dlg.m_strMessage, Q("/music/テスト.wav"));
    EXPECT_EQ(MessageLine(dlg)->text(), Q("/music/テスト.wav"));
    EXPECT_EQ(dlg.m_progress->minimum(), 0);
    EXPECT_EQ(dlg.m_progress->maximum(), 1000);
    EXPECT_EQ(dlg.m_progress->value(), 0);
    EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &dlg);

    for (uint32_t pos : {0u, 16u, 500u, 984u}) {
        dlg.Step(pos);
        EXPECT_EQ(uint32_t(dlg.m_progress->value()), pos);
    }
    dlg.End();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(CWaitDlg::IsJobRunning());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A batch begins every file on the one window: it is shown once, each Begin
// sets text and bar anew, and a Cancel holds until End; the next job starts
// with Cancel free again.
TEST_F(WaitDlgTest, ABatchBeginsEachFileOnTheWindowAndKeepsItsCancel)
{
    CWaitDlg dlg(nullptr);
    struct Shows : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Show;
            return false;
        }
    } shows;
    dlg.installEventFilter(&shows);

    ASSERT_TRUE(dlg.Begin("1 / 2  /a.wav", 100));
    EXPECT_TRUE(dlg.Step(50));
    ASSERT_TRUE(dlg.Begin("2 / 2  /b.wav", 400));
    EXPECT_EQ(MessageLine(dlg)->text(), Q("2 / 2  /b.wav"));
    EXPECT_EQ(dlg.m_progress->maximum(), 400);
    EXPECT_EQ(dlg.m_progress->value(), 0);
    EXPECT_EQ(dlg.PercentLabel()->text(), Q("0%"));
    EXPECT_TRUE(dlg.Step(100));
    EXPECT_EQ(dlg.PercentLabel()->text(), Q("25%"));
    EXPECT_EQ(shows.count, 1);

    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.Step(200));
    dlg.Begin("2 / 2  /b.wav", 400);
    EXPECT_FALSE(dlg.Step(0));
    EXPECT_FALSE(dlg.CancelButton()->isEnabled());
    dlg.End();

    dlg.Begin("/c.wav", 10);
    EXPECT_TRUE(dlg.Step(1));
    EXPECT_TRUE(dlg.CancelButton()->isEnabled());
    EXPECT_EQ(shows.count, 2);
    dlg.End();
}

TEST_F(WaitDlgTest, EmptyJobShowsAnEmptyBarNotABusyOne)
{
    CWaitDlg dlg(nullptr);
    dlg.Begin("empty.wav", 0);
    EXPECT_TRUE(dlg.isVisible());
    // A 0..0 range would animate as "busy".
    EXPECT_GT(dlg.m_progress->maximum(), dlg.m_progress->minimum());
    EXPECT_EQ(dlg.m_progress->value(), 0);
    dlg.End();
    EXPECT_FALSE(dlg.isVisible());
}

// Totals beyond the bar's int range are scaled; the bar keeps the proportion.
TEST_F(WaitDlgTest, LargeTotalsKeepTheirProportion)
{
    for (uint32_t total : {100u, 0x7fffffffu, 0x80000000u, 0xfffffff0u, 0xffffffffu}) {
        SCOPED_TRACE(total);
        CWaitDlg dlg(nullptr);
        dlg.Begin("big.wav", total);
        EXPECT_GT(dlg.m_progress->maximum(), 0);
        for (uint32_t pos : {0u, total / 4, total / 2, total - 1}) {
            dlg.Step(pos);
            const double shown = double(dlg.m_progress->value()) / dlg.m_progress->maximum();
            EXPECT_NEAR(shown, double(pos) / total, 1e-6) << pos;
        }
        dlg.End();
    }
}

// Small steps may leave the bar where it is, but never by a pixel or more.
TEST_F(WaitDlgTest, BarStaysWithinAPixelOfEveryStep)
{
    CWaitDlg dlg(nullptr);
    const uint32_t total = 1000000;
    dlg.Begin("a.wav", total);
    const double perPixel = double(dlg.m_progress->maximum()) / dlg.m_progress->width();
    for (uint32_t pos = 0; pos < total; pos += 997) {
        dlg.Step(pos);
        ASSERT_LE(pos - uint32_t(dlg.m_progress->value()), perPixel) << pos;
    }
    // Going back shows at once.
    dlg.Step(10);
    EXPECT_EQ(dlg.m_progress->value(), 10);
    dlg.End();
}

TEST_F(WaitDlgTest, CloseBoxEscapeAndRejectDoNotEndTheJob)
{
    CWaitDlg dlg(nullptr);
    dlg.Begin("a.wav", 10);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.close());
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(CWaitDlg::IsJobRunning());
    dlg.Step(5);
    EXPECT_EQ(dlg.m_progress->value(), 5);
    dlg.End();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(WaitDlgTest, JobsCountUntilTheLastEnds)
{
    auto outer = std::make_unique<CWaitDlg>(nullptr);
    auto inner = std::make_unique<CWaitDlg>(nullptr);
    outer->Begin("outer", 10);
    inner->Begin("inner", 10);
    inner->End();
    inner->End(); // a second End counts nothing
    EXPECT_TRUE(CWaitDlg::IsJobRunning());
    // Destroyed without End, as on an early way out of a job.
    outer.reset();
    EXPECT_FALSE(CWaitDlg::IsJobRunning());
}

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(WaitDlgTest, OtherWindowsPaintButTakeNoInputDuringAJob)
{
    PaintCounter other;
    other.resize(200, 100);
    auto* button = new QPushButton(Q("push"), &other);
    button->setGeometry(10, 10, 80, 30);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QSignalSpy clicks(button, &QPushButton::clicked);

    // Input as the window system delivers it, to the window.
    QWindow* window = other.windowHandle();
    const QPoint at = button->mapTo(&other, button->rect().center());
    button->setFocus();

    CWaitDlg dlg(nullptr);
    dlg.Begin("a.wav", 100);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);

    const int before = other.paints;
    other.update();
    dlg.Step(1);
    EXPECT_GT(other.paints, before);
    dlg.End();

    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(WaitDlgTest, StepsRunWorkPostedToTheLoop)
{
    CQtEventLoop loop;
    CWaitDlg dlg(nullptr);
    dlg.Begin("a.wav", 100);
    int ran = 0;
    loop.Post([&] { ++ran; });
    std::thread([&] { loop.Post([&] { ++ran; }); }).join();
    dlg.Step(1);
    EXPECT_EQ(ran, 2);
    dlg.End();
}

TEST_F(WaitDlgTest, WithAnIntervalTheLoopRunsOnceItHasPassed)
{
    CWaitDlg::SetPumpInterval(20);
    CQtEventLoop loop;
    CWaitDlg dlg(nullptr);
    dlg.Begin("a.wav", 100);
    int ran = 0;
    loop.Post([&] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    dlg.Step(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dlg.m_progress->value(), 1);
    dlg.End();
}

TEST_F(WaitDlgTest, WorkKeptForTheEndOfJobsRunsFromTheLoopAfterTheLastEnd)
{
    int ran = 0;
    CWaitDlg dlg(nullptr);
    dlg.Begin("a.wav", 100);
    CWaitDlg::WhenJobsEnd([&] { ++ran; });
    dlg.Step(1);
    EXPECT_EQ(ran, 0);
    dlg.End();
    // Not under the job's feet: only once the loop runs again.
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }));

    // With no job running it still waits for the loop.
    CWaitDlg::WhenJobsEnd([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 2; }));
}

class WaitDlgShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CWaitDlg::SetPumpInterval(0);
    }
    void TearDown() override
    {
        CWaitDlg::SetPumpInterval(m_interval);
        ShellTest::TearDown();
    }
    const int m_interval = CWaitDlg::PumpInterval();
};

TEST_F(WaitDlgShellTest, QuitDuringAJobWaitsForItsEnd)
{
    Start({Wav("a.wav")});
    {
        CWaitDlg dlg(View());
        dlg.Begin("a.wav", 100);
        // Twice: one close is carried out.
        EXPECT_FALSE(Frame()->close());
        EXPECT_FALSE(Frame()->close());
        EXPECT_TRUE(Frame()->isVisible());
        EXPECT_TRUE(Frame()->IsCloseDeferred());
        dlg.Step(50);
        EXPECT_TRUE(Frame()->isVisible());
        EXPECT_EQ(View()->GetItemCount(), 1);
        dlg.End();
        EXPECT_TRUE(Frame()->isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame()->isVisible(); }));
    EXPECT_FALSE(Frame()->IsCloseDeferred());
}

TEST_F(WaitDlgShellTest, ExitCommandDuringAJobWaitsToo)
{
    Start();
    CWaitDlg dlg(View());
    dlg.Begin("a.wav", 100);
    emit Frame()->Action(57665)->triggered(); // ID_APP_EXIT
    EXPECT_TRUE(Frame()->isVisible());
    dlg.End();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame()->isVisible(); }));
}

TEST_F(WaitDlgShellTest, SaveInPlaceRunsUnderTheWindow)
{
    Start();
    const size_t bytes = 5 * 16384 + 100;
    const QString path = Wav("save.wav", bytes);
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile(path.toStdString()));
    clip.SetLevel(500);
    CWaitDlg dlg(View());
    QSignalSpy shown(dlg.m_progress, &QProgressBar::valueChanged);
    EXPECT_TRUE(RunSave(clip, dlg).Ok());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(CWaitDlg::IsJobRunning());
    EXPECT_EQ(dlg.m_strMessage, path);
    EXPECT_EQ(uint32_t(dlg.m_progress->maximum()), uint32_t(bytes));
    // One position per block after the first, each the offset where it began.
    ASSERT_EQ(shown.count(), 5);
    EXPECT_EQ(shown.last().at(0).toInt(), 5 * 16384);
}

} // namespace
} // namespace kadrune::test
