// SPDX-License-Identifier: MIT
// Clicks, double-clicks and right clicks: the row and column hit tests and
// what each routes to.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "ViewFixture.h"
#include "platform/EventLoop.h"
#include "platform/ScriptedWaveOut.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

class MouseTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The driver is installed before the view is set up and removed only after the view is
        // torn down and the queue drained, so playback started by a test stays on the scripted
        // device throughout.
        SetWaveOutDriver(&driver);
        ViewTest::SetUp();
        for (int i = 0; i < 5; ++i)
            AddWav("r" + std::to_string(i) + ".wav", 1, 8000, 8, 8000, uint32_t(i + 1));
        // Notes the selection at the moment the dialog would open, which shows whether the row was
        // selected first. Rejected leaves the clips unedited, so one click does not affect the
        // next.
        prompts->onVolume = [this](CVolumeDlg&) {
            volumeRows.push_back(SelectedRows());
            return int(QDialog::Rejected);
        };
        prompts->onSkip = [this](CSkipWaveDlg& dlg) {
            skipClips.push_back(dlg.m_pWave);
            return int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        // Work still queued runs here, while the driver it may use is still installed.
        DefaultQueueLoop().Drain();
        SetWaveOutDriver(nullptr);
    }
    QPoint Cell(int row, int column) const
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    // A point 20 pixels under the last row, in viewport coordinates like Cell. It needs at least
    // one row in the list.
    QPoint BelowRows() const
    {
        QRect last = view->visualRect(view->model()->index(view->GetItemCount() - 1, 0));
        return QPoint(last.center().x(), last.bottom() + 20);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sent to the viewport, since that is the widget of an item view that receives the mouse
        // and whose coordinates Cell returns.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, p);
    }

    CScriptedWaveOutDriver driver;
    std::vector<std::vector<int>> volumeRows;
    std::vector<CWaveFile*> skipClips;
};

TEST_F(MouseTest, ClickSelectsTheRowAloneAndRoutesByColumn)
{
    for (int column = 0; column < 11; ++column) {
        SCOPED_TRACE(column);
        volumeRows.clear();
        skipClips.clear();
        // Starting with every row selected makes the click prove that it drops the others.
        Select({0, 1, 2, 3, 4});
        Click(Cell(2, column));
        EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
        // Columns 6 to 8 open Volume Control, 9 and 10 the skip dialog, and 0 to 5 nothing.
        const bool volume = column >= 6 && column <= 8;
        const bool skip = column >= 9;
        EXPECT_EQ(volumeRows, volume ? std::vector<std::vector<int>>{{2}}
                                     : std::vector<std::vector<int>>{});
        EXPECT_EQ(skipClips, skip ? std::vector<CWaveFile*>{Clip(2)} : std::vector<CWaveFile*>{});
    }
}

// Ctrl-click toggles a row; Shift-click selects from the anchor (the row of
// the last plain or Ctrl click) to the clicked row; neither opens a cell's
// dialog, even on a Level, FeedIn, FeedOut, SkipIn or SkipOut cell.
TEST_F(MouseTest, CtrlClickTogglesAndShiftClickExtendsFromTheAnchor)
{
    // Each step starts from the selection the one before it left. Shift-click on row 0 gives {0,
    // 1} because the anchor is still row 1, not the row 3 just shift-clicked; a later Ctrl-click
    // on row 0 takes it out of {0, 1, 4}.
    const struct {
        int row;
        int column;
        Qt::KeyboardModifiers mods;
        std::vector<int> selected;
    } steps[] = {
        {1, 0, Qt::NoModifier, {1}},
        {3, 6, Qt::ShiftModifier, {1, 2, 3}},
        {0, 9, Qt::ShiftModifier, {0, 1}},
        {4, 10, Qt::ControlModifier, {0, 1, 4}},
        {0, 7, Qt::ControlModifier, {1, 4}},
        {2, 1, Qt::NoModifier, {2}},
        {4, 8, Qt::ShiftModifier, {2, 3, 4}},
        {3, 6, Qt::ControlModifier, {2, 4}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        Click(Cell(step.row, step.column), step.mods);
        EXPECT_EQ(SelectedRows(), step.selected);
    }
    // Nothing clears these lists inside the loop, so one check covers all the steps.
    EXPECT_TRUE(volumeRows.empty());
    EXPECT_TRUE(skipClips.empty());
    // A plain click on a Level cell still opens Volume Control for its row alone.
    Click(Cell(3, 6));
    EXPECT_EQ(volumeRows, (std::vector<std::vector<int>>{{3}}));
}

TEST_F(MouseTest, ClicksOutsideTheCellsOpenNothing)
{
    // For a last column 70 pixels wide, this is 30 pixels past its right edge; the assertion below
    // keeps the point inside the viewport.
    const int right = view->header()->sectionViewportPosition(10) + 70 + 30;
    ASSERT_LT(right, view->viewport()->width());
    for (QPoint p : {QPoint(right, Cell(2, 0).y()), BelowRows()}) {
        Select({0, 1, 2, 3, 4});
        Click(p);
        EXPECT_TRUE(volumeRows.empty());
        EXPECT_TRUE(skipClips.empty());
    }
}

TEST_F(MouseTest, TheColumnSearchFollowsTheHorizontalScroll)
{
    view->resize(400, 300);
    // The scroll range follows the new width once the layout has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->horizontalScrollBar()->maximum() >= 300; }));
    view->horizontalScrollBar()->setValue(300);
    // A scroll bar clamps its value to its range, and the positions below hold only for a scroll
    // of exactly 300.
    ASSERT_EQ(view->horizontalScrollBar()->value(), 300);
    // Column 6 (Level) begins 550 pixels into the row: 250 in the window.
    const int y = Cell(1, 0).y();
    // The argument is a window position: 285 plus the scroll of 300 is 585, which is 35 pixels
    // into column 6. One pixel left of its start, 249, still belongs to column 5.
    EXPECT_EQ(view->HitTestColumn(250 + 35), 6);
    EXPECT_EQ(view->HitTestColumn(249), 5);
    Click(QPoint(250 + 35, y));
    EXPECT_EQ(volumeRows, (std::vector<std::vector<int>>{{1}}));
}

TEST_F(MouseTest, DoubleClickPlaysTheRowUnderThePointer)
{
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(3, 4));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(Commands().Playing(), Clip(3));
    // Stopped so that a null Playing() after the second double-click means it started nothing; the
    // count of opens staying at 1 confirms it.
    Commands().OnWaveStop();

    Select({0, 1});
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, BelowRows());
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(Commands().Playing(), nullptr);
    EXPECT_EQ(driver.opens, 1);
}

TEST_F(MouseTest, RightClickOpensThePopupOnItsRow)
{
    QStringList items;
    QPoint shownAt;
    // Returning null stands for a menu closed without a choice, so only the selection and the
    // popup itself are tested.
    prompts->onPopup = [&](QMenu& menu, const QPoint& at) -> QAction* {
        items.clear();
        for (QAction* a : menu.actions())
            items << a->text();
        shownAt = at;
        return nullptr;
    };
    Select({0, 1});
    QPoint p = Cell(3, 5);
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, p);
    EXPECT_EQ(prompts->popupRuns, 1);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
    // A separator has no text.
    EXPECT_EQ(items, (QStringList{Q("曲の演奏"), Q("音量の正規化"),
                                  Q("音量の調整"), Q("曲の切り抜き"),
                                  Q("無音部分のﾄﾘﾑ"), Q("形式の変換"), QString(),
                                  Q("ﾗｳﾄﾞﾈｽの測定"), Q("ﾗｳﾄﾞﾈｽ正規化")}));
    // The popup is placed in screen coordinates, so the click point has to be mapped from the
    // viewport.
    EXPECT_EQ(shownAt, view->viewport()->mapToGlobal(p));

    Select({0, 1});
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, BelowRows());
    // Still 1 from the first click: below the rows no popup opens, but the selection is cleared.
    EXPECT_EQ(prompts->popupRuns, 1);
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(MouseTest, PopupItemsRunTheirCommandsOnTheRow)
{
    int choice = 0;
    // The choice is read each time the popup opens, as an index into the actions with separators
    // counted. The action is returned even when disabled, which the last click relies on.
    prompts->onPopup = [&](QMenu& menu, const QPoint&) { return menu.actions().at(choice); };
    const auto rightClick = [&](int row) {
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, Cell(row, 0));
    };

    choice = 1; // normalize
    rightClick(1);
    EXPECT_EQ(prompts->progressTexts, (std::vector<std::string>{Clip(1)->Path()}));
    choice = 2; // volume
    rightClick(2);
    // The row was not selected beforehand, so {2} shows that the right click selects it before the
    // command runs.
    EXPECT_EQ(volumeRows, (std::vector<std::vector<int>>{{2}}));
    choice = 3; // skip
    rightClick(4);
    EXPECT_EQ(skipClips, (std::vector<CWaveFile*>{Clip(4)}));
    choice = 0; // play
    rightClick(0);
    EXPECT_EQ(Commands().Playing(), Clip(0));
    EXPECT_EQ(driver.opens, 1);
    // Play is disabled now: chosen from the popup, it does nothing.
    rightClick(3);
    EXPECT_EQ(Commands().Playing(), Clip(0));
    EXPECT_EQ(driver.opens, 1);
}

} // namespace
} // namespace kadrune::test
