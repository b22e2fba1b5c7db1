// SPDX-License-Identifier: MIT
// The window as a person at the desk drives it: keys, clicks and drops on the
// main window, with the commands' answers recorded.
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "ShellFixture.h"
#include "platform/ScriptedWaveOut.h"
#include "res/Resource.h"
#include "view/ClipListModel.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

constexpr size_t kLong = 8 * 16384 + 50000; // plays out by itself on the scripted device

class DeskTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetWaveOutDriver(&driver);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        QCoreApplication::processEvents();
        SetWaveOutDriver(nullptr);
    }
    // The window active and the list focused, so keys go where a user's would.
    void Focus()
    {
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    QPoint Cell(int row, int column) const
    {
        return View()->visualRect(View()->model()->index(row, column)).center();
    }
    void ClickCell(int row, int column)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(row, column));
    }
    bool PlayEnabled() const { return Frame()->Action(ID_WAVE_PLAY)->isEnabled(); }

    CScriptedWaveOutDriver driver;
};

TEST_F(DeskTest, PlayIsFreeAgainAfterAClipPlaysOut)
{
    Start({Wav("a.wav", kLong)});
    Focus();
    ClickCell(0, 0);
    QTest::keyClick(View(), Qt::Key_F5);
    ASSERT_EQ(driver.opens, 1);
    EXPECT_FALSE(PlayEnabled());
    while (driver.FinishNext())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(PlayEnabled());
    EXPECT_FALSE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    // F5 plays it again without a double-click or Stop.
    QTest::keyClick(View(), Qt::Key_F5);
    EXPECT_EQ(driver.opens, 2);
    EXPECT_TRUE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
}

TEST_F(DeskTest, AFailedPlaySaysWhyAndLeavesPlayUsable)
{
    const QString path = Wav("a.wav", kLong);
    Start({path});
    Focus();
    ClickCell(0, 0);
    driver.refuseOpen = true;
    driver.openError = "Audio device not found";
    QTest::keyClick(View(), Qt::Key_F5);
    EXPECT_EQ(View()->prompts.messages,
              std::vector<QString>{Q("曲を演奏できませんでした\n") + path +
                                   Q(": Audio device not found")});
    EXPECT_TRUE(PlayEnabled());
    EXPECT_FALSE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    driver.refuseOpen = false;
    QTest::keyClick(View(), Qt::Key_F5);
    EXPECT_EQ(driver.opens, 1);
    EXPECT_TRUE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
}

TEST_F(DeskTest, KeysReachEveryListCommand)
{
    const QString a = Wav("a.wav", kLong);
    const QString b = Wav("b.wav", kLong);
    Start({a, b});
    Focus();
    ShellView& view = *View();
    view.prompts.onPopup = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
    view.prompts.onVolume = [](CVolumeDlg&) { return int(QDialog::Rejected); };
    view.prompts.onSkip = [](CSkipWaveDlg&) { return int(QDialog::Rejected); };
    ClickCell(1, 0);

    struct Case {
        QKeySequence keys;
        const int& count;
        int after;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_U), view.prompts.volumeRuns, 1},
        {QKeySequence(Qt::CTRL | Qt::Key_K), view.prompts.skipRuns, 1},
        {QKeySequence(Qt::CTRL | Qt::Key_J), view.prompts.joinAsks, 1},
        {QKeySequence(Qt::Key_Menu), view.prompts.popupRuns, 1},
        {QKeySequence(Qt::SHIFT | Qt::Key_F10), view.prompts.popupRuns, 2},
        {QKeySequence(Qt::Key_F5), driver.opens, 1},
        {QKeySequence(Qt::SHIFT | Qt::Key_F5), driver.closes, 1},
        {QKeySequence(Qt::Key_Return), driver.opens, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        QTest::keySequence(&view, c.keys);
        EXPECT_EQ(c.count, c.after);
    }
    // Enter played the focused row, b.
    ASSERT_NE(view.Commands().Playing(), nullptr);
    EXPECT_EQ(view.Commands().Playing(), view.Model().ClipOfRow(1));

    // Ctrl+L normalizes the selected row: its peak is scanned and the
    // level set from it (a clip already at full scale keeps 1000).
    QTest::keyClick(&view, Qt::Key_L, Qt::ControlModifier);
    EXPECT_GE(view.Model().ClipOfRow(1)->Peak(), 0);
    Focus();

    // Delete takes the row off the list and leaves its file alone.
    const Bytes before = ReadAll(b.toStdString());
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(FileNames(), std::vector<QString>{Q("a.wav")});
    EXPECT_EQ(ReadAll(b.toStdString()), before);
    EXPECT_EQ(view.Commands().Playing(), nullptr);
    EXPECT_TRUE(view.prompts.messages.empty());
}

TEST_F(DeskTest, ClickingACellKeepsItsColumnInView)
{
    Start({Wav("a.wav")});
    Frame()->resize(360, 300);
    QCoreApplication::processEvents();
    View()->prompts.onVolume = [](CVolumeDlg&) { return int(QDialog::Rejected); };
    View()->prompts.onSkip = [](CSkipWaveDlg&) { return int(QDialog::Rejected); };
    QScrollBar* bar = View()->horizontalScrollBar();
    for (int column : {kColFeedOut, kColSkipOut}) {
        SCOPED_TRACE(column);
        View()->scrollTo(View()->model()->index(0, column));
        const int scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
        ClickCell(0, column);
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_TRUE(View()->viewport()->rect().contains(Cell(0, column)));
    }
    EXPECT_EQ(View()->prompts.volumeRuns, 1);
    EXPECT_EQ(View()->prompts.skipRuns, 1);
}

TEST_F(DeskTest, CtrlNAsksOnlyWhenARowHasEdits)
{
    Start({Wav("a.wav"), Wav("b.wav")});
    Focus();
    ShellView& view = *View();
    // No edits: emptied at once.
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view.GetItemCount(), 0);
    EXPECT_TRUE(view.prompts.questions.empty());

    view.Commands().AddWave(Wav("c.wav"));
    view.Commands().AddWave(Wav("d.wav"));
    view.Model().ClipOfRow(1)->SetSkipIn(800);
    view.prompts.answerYes = false;
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view.prompts.questions.size(), 1u);
    EXPECT_EQ(view.GetItemCount(), 2); // No keeps the list
    view.prompts.answerYes = true;
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(view.prompts.questions.size(), 2u);
    EXPECT_EQ(view.GetItemCount(), 0);
}

TEST_F(DeskTest, ADroppedFolderAddsItsWavFilesInNameOrder)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "take" / "deeper");
    for (const char* name : {"take/c.wav", "take/B.WAV", "take/a.Wav", "take/deeper/d.wav"})
        WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(dir / name);
    WriteAll(dir / "take" / "notes.txt", Bytes{'h', 'i'});
    Start();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "take").string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &drop);
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("a.Wav"), Q("B.WAV"), Q("c.wav")}));
    EXPECT_TRUE(View()->prompts.messages.empty());
}

TEST_F(DeskTest, TheWindowAndToolBarPlaceAreRemembered)
{
    Start();
    Frame()->resize(700, 410);
    Frame()->addToolBar(Qt::LeftToolBarArea, Frame()->ToolBar());
    QCoreApplication::processEvents();
    const QSize size = Frame()->size();
    App()->ExitInstance();
    Start();
    QCoreApplication::processEvents();
    EXPECT_EQ(Frame()->size(), size);
    EXPECT_EQ(Frame()->toolBarArea(Frame()->ToolBar()), Qt::LeftToolBarArea);
}

} // namespace
} // namespace kadrune::test
