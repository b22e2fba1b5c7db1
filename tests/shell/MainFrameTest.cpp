// SPDX-License-Identifier: MIT
// The main window as the user meets it: title, bars, menus, keys.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <map>
#include <tuple>

#include "ShellFixture.h"
#include "app/KadruneDoc.h"
#include "app/LockPanes.h"
#include "app/ScreenFit.h"
#include "res/Resource.h"
#include "view/ClipListModel.h"
#include "view/CommandActions.h"
#include "view/CommandTable.h"

namespace kadrune::test {
namespace {

// Runs the main window the way a user would and checks its title, bars, menus, keys, command line
// handling and About box. A test calls Start, with or without files, and then works through
// Frame(), View() and App(); the folder test calls InitInstance itself because it must look at the
// window before the files are listed. Dialogs and message boxes go through View()->prompts, whose
// hooks have to be set before the action that needs them and whose counters tell afterwards what
// was shown. Commands are found by id, and the same QAction object is expected in the menus, on
// the tool bar and behind the keys. The screen fitting test stands apart: it checks plain
// rectangles and needs no window.
class MainFrameTest : public ShellTest {};

TEST_F(MainFrameTest, StartsUntitledWithAnEmptyListAndReady)
{
    Start();
    EXPECT_EQ(Frame()->windowTitle(), Q("無題 - Kadrune"));
    EXPECT_EQ(View()->GetItemCount(), 0);
    EXPECT_EQ(Frame()->centralWidget(), View());
    EXPECT_EQ(Frame()->toolBarArea(Frame()->ToolBar()), Qt::TopToolBarArea);
    EXPECT_TRUE(Frame()->ToolBar()->isVisible());
    EXPECT_TRUE(Frame()->StatusBar()->isVisible());
    EXPECT_EQ(Frame()->MessagePane()->text(), Q("ﾚﾃﾞｨ"));
    EXPECT_TRUE(Frame()->MessagePane()->isVisible());
    EXPECT_FALSE(Frame()->GetActiveDocument()->IsModified());
}

// The tool bar's 18 slots: a command id, or 0 for a separator.
TEST_F(MainFrameTest, ToolBarHasEighteenSlotsThirteenButtons)
{
    Start();
    // Left to right, with five zeros that part the buttons into groups of 2, 1, 3, 2, 4 and 1,
    // which makes the 13 buttons counted below. A new button or separator changes this array, its
    // size, the loop bound and perhaps that count.
    const int slotIds[18] = {ID_FILE_OPEN, ID_FILE_SAVE,      0, ID_WAVE_JOIN,   0,
                           ID_EDIT_CUT,  ID_EDIT_COPY,      ID_EDIT_PASTE,     0,
                           ID_WAVE_PLAY, ID_WAVE_STOP,      0, ID_WAVE_NORMALIZE,
                           ID_WAVE_VOLUME, ID_WAVE_SKIP,    ID_WAVE_MEASURE, 0, ID_APP_ABOUT};
    const QList<QAction*> actions = Frame()->ToolBar()->actions();
    // This must stop the test on a wrong size, because the loop below indexes actions by slot and
    // would read past the end of a shorter list.
    ASSERT_EQ(actions.size(), 18);
    int buttons = 0;
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i + 1);
        if (slotIds[i] == 0) {
            EXPECT_TRUE(actions[i]->isSeparator());
            continue;
        }
        ++buttons;
        // Compares pointers, so a second action with the same text and icon would still fail.
        EXPECT_EQ(actions[i], Frame()->Action(slotIds[i]));
        EXPECT_FALSE(actions[i]->icon().isNull());
        auto* button = qobject_cast<QToolButton*>(Frame()->ToolBar()->widgetForAction(actions[i]));
        ASSERT_NE(button, nullptr);
        // A QIcon made from a file name is not null even when the file cannot be loaded. Asking
        // for a pixmap forces the load and shows that the picture is really there.
        EXPECT_FALSE(button->icon().pixmap(16, 15).isNull());
    }
    EXPECT_EQ(buttons, 13);
}

// Every menu item and tool bar button is the one action of its table row,
// the view's, which the popup runs too: no command is built twice.
TEST_F(MainFrameTest, MenusToolBarAndPopupShareTheTableActions)
{
    // The one file gives the popup part at the end a row 0 to click on and to measure.
    Start({Wav("a.wav")});
    // Times each command id was met while walking the menus and the bar. An id that was not met
    // reads as 0 through operator[], so a missing item fails its count below.
    std::map<int, int> inMenus, onBar;
    for (QAction* top : Frame()->menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            // View > Language is a setting, not a command of the table.
            if (!a->isSeparator() && !(a->menu() && a->menu()->objectName() == Q("ID_VIEW_LANGUAGE"))) {
                const int id = a->data().toInt();
                ++inMenus[id];
                EXPECT_EQ(a, Frame()->Action(id)) << id;
                EXPECT_EQ(a, View()->Actions().Action(id)) << id;
                // Ends the test on an id the table lacks, since the next line dereferences the row
                // to learn which menu the item should be in.
                ASSERT_NE(FindCommand(id), nullptr) << id;
                EXPECT_EQ(top->text(), Q(MenuTitle(FindCommand(id)->menu))) << id;
            }
    for (QAction* a : Frame()->ToolBar()->actions())
        if (!a->isSeparator()) {
            ++onBar[a->data().toInt()];
            EXPECT_EQ(a, Frame()->Action(a->data().toInt()));
        }
    // Rows that claim a menu or a bar place are counted here and compared with the maps after the
    // loop. The count of 1 per row finds missing and doubled items; the size comparison finds the
    // reverse, an item shown although its row claims no such place.
    size_t menuRows = 0, barRows = 0;
    for (const CommandRow& row : CommandRows()) {
        SCOPED_TRACE(row.id);
        // Keys work anywhere in the window.
        EXPECT_TRUE(Frame()->actions().contains(Frame()->Action(row.id)));
        if (row.menu != Menu::None) {
            ++menuRows;
            EXPECT_EQ(inMenus[row.id], 1);
        }
        if (row.barAt) {
            ++barRows;
            EXPECT_EQ(onBar[row.id], 1);
        }
    }
    EXPECT_EQ(inMenus.size(), menuRows);
    EXPECT_EQ(onBar.size(), barRows);

    // The popup's Measure entry triggers the menu's Measure action.
    View()->prompts.onPopup = [](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* entry : menu.actions())
            if (entry->text() == Q("ﾗｳﾄﾞﾈｽの測定"))
                return entry;
        return nullptr;
    };
    // The spy has to exist before the click, as it records just the signals sent after its
    // creation, and the popup has already run by the time mouseClick returns.
    QSignalSpy measured(Frame()->Action(ID_WAVE_MEASURE), &QAction::triggered);
    // visualRect gives viewport coordinates, which is why the click goes to viewport() and not to
    // the view itself.
    const QPoint row0 = View()->visualRect(View()->Model().index(0, 0)).center();
    QTest::mouseClick(View()->viewport(), Qt::RightButton, Qt::NoModifier, row0);
    EXPECT_EQ(View()->prompts.popupRuns, 1);
    EXPECT_EQ(measured.count(), 1);
    // Read with no wait in between: the measuring is expected to be finished when the click
    // returns.
    EXPECT_TRUE(View()->Model().ClipOfRow(0)->Loudness().valid);
}

TEST_F(MainFrameTest, ToolBarDocksOnAnySide)
{
    Start();
    QToolBar* bar = Frame()->ToolBar();
    EXPECT_TRUE(bar->isMovable());
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    // addToolBar moves a bar the window already has instead of adding a second one. Top comes
    // last, so the bar has to come back to where it started as well as leave it.
    for (Qt::ToolBarArea area : {Qt::LeftToolBarArea, Qt::BottomToolBarArea,
                                 Qt::RightToolBarArea, Qt::TopToolBarArea}) {
        Frame()->addToolBar(area, bar);
        EXPECT_EQ(Frame()->toolBarArea(bar), area);
        EXPECT_EQ(bar->orientation(), (area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea)
                                          ? Qt::Vertical
                                          : Qt::Horizontal);
    }
}

// Checks the state of a window with an empty list. Copy, Normalize, Volume and the others in the
// second group stay enabled even though there is no row to work on.
TEST_F(MainFrameTest, UndoCutPasteDisabledEverywhereOthersEnabled)
{
    Start();
    // Undo is checked on its action alone: it has no slot on the tool bar, so widgetForAction
    // would return null for it in the button loop further down.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE})
        EXPECT_FALSE(Frame()->Action(id)->isEnabled()) << id;
    for (int id : {ID_FILE_OPEN, ID_FILE_SAVE, ID_WAVE_JOIN, ID_EDIT_COPY, ID_WAVE_NORMALIZE,
                   ID_WAVE_VOLUME, ID_WAVE_SKIP, ID_APP_ABOUT, ID_APP_EXIT})
        EXPECT_TRUE(Frame()->Action(id)->isEnabled()) << id;
    // The tool bar's buttons follow their commands.
    for (int id : {ID_EDIT_CUT, ID_EDIT_PASTE})
        EXPECT_FALSE(Frame()->ToolBar()->widgetForAction(Frame()->Action(id))->isEnabled()) << id;
    EXPECT_TRUE(Frame()->ToolBar()->widgetForAction(Frame()->Action(ID_EDIT_COPY))->isEnabled());
}

TEST_F(MainFrameTest, PlayAndStopFollowTheList)
{
    Start();
    EXPECT_FALSE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
    EXPECT_FALSE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    View()->Commands().AddWave(Wav("a.wav"));
    // Play is enabled once there is a row, selected or not.
    EXPECT_TRUE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
    EXPECT_FALSE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    // Ctrl+N empties the list, and with the last row gone Play has to be disabled again.
    QTest::keyClick(View(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
}

TEST_F(MainFrameTest, AClipThatPlaysOutDisablesStopByItself)
{
    Start();
    // Nine and a bit play blocks, a little under a second on the device.
    const auto path = dir / "long.wav";
    // 9 × 16384 + 1000 is 148456 bytes. At 44100 Hz, 2 channels and 2 bytes a sample the device
    // takes 176400 bytes a second, so the clip lasts about 0.84 s: long enough to see Stop
    // enabled, short enough to wait for.
    WavBuilder::Pcm(2, 44100, 16, Pattern(9 * 16384 + 1000)).Write(path);
    View()->Commands().AddWave(QString::fromStdString(path.string()));
    View()->SetItemState(0, true);
    Frame()->Action(ID_WAVE_PLAY)->trigger();
    ASSERT_TRUE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    EXPECT_FALSE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
    // Created after Play was triggered, so a state change sent by the start is not counted and the
    // single signal expected below is the one for the end of the clip.
    QSignalSpy changed(View(), &CKadruneView::commandStateChanged);
    // wait() runs the event loop and returns as soon as the signal comes; the 20 s are a limit for
    // a slow machine, not the usual duration.
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(Frame()->Action(ID_WAVE_STOP)->isEnabled());
    // Nothing plays any more: Play is free again without a Stop.
    EXPECT_TRUE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
    Frame()->Action(ID_WAVE_STOP)->trigger(); // disabled: nothing happens
    EXPECT_TRUE(Frame()->Action(ID_WAVE_PLAY)->isEnabled());
}

// A row of the table in the next test: the prompt is expected as the action's status tip, the tip
// as its tool tip.
struct Command {
    int id;
    const char* prompt;
    const char* tip;
};

TEST_F(MainFrameTest, CommandsCarryPromptsAndToolTips)
{
    Start();
    const Command commands[] = {
        {ID_WAVE_PLAY, "曲を演奏する", "演奏"},
        {ID_WAVE_STOP, "演奏の停止", "停止"},
        {ID_WAVE_NORMALIZE, "音量を正規化する", "正規化"},
        {ID_WAVE_VOLUME, "音量を調整する", "音量"},
        {ID_WAVE_JOIN, "複数のﾌｧｲﾙを１つにする", "結合"},
        {ID_WAVE_SKIP, "曲の前後を切り抜く", "切り抜き"},
        {ID_WAVE_MEASURE, "選択した曲のﾗｳﾄﾞﾈｽとﾄｩﾙｰ ﾋﾟｰｸを測る", "ﾗｳﾄﾞﾈｽの測定"},
        {ID_WAVE_LOUDNESS, "選択した曲の音量をﾗｳﾄﾞﾈｽの目標に合わせる", "ﾗｳﾄﾞﾈｽ正規化"},
        {ID_WAVE_TRIM_SILENCE, "選択した曲の前後の無音部分を切り抜く", "無音部分のﾄﾘﾑ"},
        {ID_WAVE_CONVERT, "選択した曲を保存する形式 (周波数、ﾋﾞｯﾄ、ﾁｬﾝﾈﾙ) を決める", "形式の変換"},
        {ID_FILE_OPEN, "既存のﾄﾞｷｭﾒﾝﾄを開く", "開く"},
        {ID_EDIT_COPY, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存", "ｺﾋﾟｰ"},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.id);
        QAction* action = Frame()->Action(c.id);
        EXPECT_EQ(action->statusTip(), Q(c.prompt));
        EXPECT_EQ(action->toolTip(), Q(c.tip));
        // Loudness normalize, trim silence and convert have no button, and widgetForAction returns
        // null for them, so the button is checked just where there is one.
        if (QWidget* button = Frame()->ToolBar()->widgetForAction(action)) {
            EXPECT_EQ(button->statusTip(), Q(c.prompt));
        }
    }
}

TEST_F(MainFrameTest, HoverPromptCoversReadyAndLeavesIt)
{
    Start();
    QWidget* button = Frame()->ToolBar()->widgetForAction(Frame()->Action(ID_WAVE_JOIN));
    // Starting over the view makes the next move an entry into the button, and it is the entry
    // that brings up the prompt.
    QTest::mouseMove(View(), View()->rect().center());
    QTest::mouseMove(button, button->rect().center());
    // The prompt arrives through events, so the test polls with the event loop running instead of
    // reading the status bar at once.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return Frame()->StatusBar()->currentMessage() == Q("複数のﾌｧｲﾙを１つにする");
    }));
    QTest::mouseMove(View(), View()->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->StatusBar()->currentMessage().isEmpty(); }));
    // QStatusBar hides its ordinary widgets while a temporary message shows, so an empty message
    // is not enough: the pane must be visible again too.
    EXPECT_TRUE(Frame()->MessagePane()->isVisible());
    EXPECT_EQ(Frame()->MessagePane()->text(), Q("ﾚﾃﾞｨ"));
}

// A line expected in the menu bar, given with its top menu so that a separator is tied to a menu
// as well. A separator has id 0 and compares as an empty text.
struct MenuItem {
    const char* menu;
    const char* item; // null: separator
    int id;
};

TEST_F(MainFrameTest, MenuBarItemsInOrder)
{
    Start();
    // The key after the tab is part of the item's text, so this table fixes what the user reads.
    // Whether a key really reaches its command is a matter for the accelerator test.
    const MenuItem items[] = {
        {"ﾌｧｲﾙ(&F)", "開く(&O)...\tCtrl+O", ID_FILE_OPEN},
        {"ﾌｧｲﾙ(&F)", "上書き保存(&S)\tCtrl+S", ID_FILE_SAVE},
        {"ﾌｧｲﾙ(&F)", "ｾｯｼｮﾝを開く...\tCtrl+Shift+O", ID_FILE_OPEN_SESSION},
        {"ﾌｧｲﾙ(&F)", "ｾｯｼｮﾝを保存...\tCtrl+Shift+S", ID_FILE_SAVE_SESSION},
        {"ﾌｧｲﾙ(&F)", nullptr, 0},
        {"ﾌｧｲﾙ(&F)", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT},
        {"編集(&E)", "元に戻す(&U)\tCtrl+Z", ID_EDIT_UNDO},
        {"編集(&E)", "やり直し(&R)\tCtrl+Y", ID_EDIT_REDO},
        {"編集(&E)", nullptr, 0},
        {"編集(&E)", "切り取り(&T)\tCtrl+X", ID_EDIT_CUT},
        {"編集(&E)", "ｺﾋﾟｰ(&C)\tCtrl+C", ID_EDIT_COPY},
        {"編集(&E)", "貼り付け(&P)\tCtrl+V", ID_EDIT_PASTE},
        {"編集(&E)", nullptr, 0},
        {"編集(&E)", "一覧から外す(&D)\tDel", ID_EDIT_CLEAR},
        {"ｳｪｰﾌﾞ(&W)", "演奏(&P)\tF5", ID_WAVE_PLAY},
        {"ｳｪｰﾌﾞ(&W)", "停止(&S)\tShift+F5", ID_WAVE_STOP},
        {"ｳｪｰﾌﾞ(&W)", nullptr, 0},
        {"ｳｪｰﾌﾞ(&W)", "正規化(&N)\tCtrl+L", ID_WAVE_NORMALIZE},
        {"ｳｪｰﾌﾞ(&W)", "音量の調整(&V)...\tCtrl+U", ID_WAVE_VOLUME},
        {"ｳｪｰﾌﾞ(&W)", "切り抜き(&K)...\tCtrl+K", ID_WAVE_SKIP},
        {"ｳｪｰﾌﾞ(&W)", nullptr, 0},
        {"ｳｪｰﾌﾞ(&W)", "ﾗｳﾄﾞﾈｽの測定(&M)\tCtrl+M", ID_WAVE_MEASURE},
        {"ｳｪｰﾌﾞ(&W)", "ﾗｳﾄﾞﾈｽ正規化(&L)...\tCtrl+Shift+L", ID_WAVE_LOUDNESS},
        {"ｳｪｰﾌﾞ(&W)", nullptr, 0},
        {"ｳｪｰﾌﾞ(&W)", "結合(&J)...\tCtrl+J", ID_WAVE_JOIN},
        {"ｳｪｰﾌﾞ(&W)", nullptr, 0},
        {"ｳｪｰﾌﾞ(&W)", "滑らかなﾌｪｰﾄﾞ(&F)", ID_WAVE_SMOOTH_FADES},
        {"ｳｪｰﾌﾞ(&W)", nullptr, 0},
        {"ｳｪｰﾌﾞ(&W)", "無音部分のﾄﾘﾑ(&T)...", ID_WAVE_TRIM_SILENCE},
        {"ｳｪｰﾌﾞ(&W)", "形式の変換...", ID_WAVE_CONVERT},
        {"表示(&V)", "ﾂｰﾙ ﾊﾞｰ(&T)", ID_VIEW_TOOLBAR},
        {"表示(&V)", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", ID_VIEW_STATUS_BAR},
        {"表示(&V)", nullptr, 0},
        {"表示(&V)", "言語(&L)", 0},
        {"ﾍﾙﾌﾟ(&H)", "Kadrune のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT},
    };
    // Flattens the menus into one list in display order. The Language entry opens a submenu and is
    // no command; its expected id 0 is what toInt() gives for an action without data.
    std::vector<std::tuple<QString, QString, int>> seen;
    for (QAction* top : Frame()->menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            seen.emplace_back(top->text(), a->isSeparator() ? QString() : a->text(),
                              a->isSeparator() ? 0 : a->data().toInt());
    // The loop below indexes both lists with the same i, so a difference in length has to end the
    // test here.
    ASSERT_EQ(seen.size(), std::size(items));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(seen[i]), Q(items[i].menu));
        EXPECT_EQ(std::get<1>(seen[i]), items[i].item ? Q(items[i].item) : QString());
        EXPECT_EQ(std::get<2>(seen[i]), items[i].id);
    }
}

// Each View menu item hides and shows its bar and is checked while the bar shows.
TEST_F(MainFrameTest, ViewMenuHidesAndShowsBarsWithCheckMarks)
{
    Start();
    struct Bar {
        int id;
        QWidget* widget;
    } bars[] = {{ID_VIEW_TOOLBAR, Frame()->ToolBar()}, {ID_VIEW_STATUS_BAR, Frame()->StatusBar()}};
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.id);
        QAction* action = Frame()->Action(bar.id);
        // Stands in for opening the menu: the signal is sent by hand, and the check mark is read
        // after it, as the user would see it.
        emit Frame()->ViewMenu()->aboutToShow();
        EXPECT_TRUE(action->isCheckable());
        EXPECT_TRUE(action->isChecked());
        action->trigger();
        EXPECT_FALSE(bar.widget->isVisible());
        emit Frame()->ViewMenu()->aboutToShow();
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        EXPECT_TRUE(bar.widget->isVisible());
        emit Frame()->ViewMenu()->aboutToShow();
        EXPECT_TRUE(action->isChecked());
    }
    // A bar hidden some other way shows unchecked the next time the menu opens.
    Frame()->ToolBar()->hide();
    emit Frame()->ViewMenu()->aboutToShow();
    EXPECT_FALSE(Frame()->Action(ID_VIEW_TOOLBAR)->isChecked());
}

// An accelerator with its command, and whether that command should fire in a window started with
// no files.
struct Key {
    QKeySequence keys;
    int id;       // the command the key sends
    bool carried; // false: the command is disabled and nothing happens
};

TEST_F(MainFrameTest, AcceleratorsReachTheirCommandsOnlyWhenEnabled)
{
    Start();
    Frame()->activateWindow();
    // Qt hands window shortcuts to the active window, so without this wait the keys sent below
    // might trigger nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    View()->setFocus();
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN, true},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE, true},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW, true},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT, true},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY, true},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY, true},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO, false},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO, false},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT, false},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT, false},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE, false},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE, false},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE, true},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE, true},
        {QKeySequence(Qt::CTRL | Qt::Key_M), ID_WAVE_MEASURE, true},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), ID_WAVE_LOUDNESS, true},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.keys.toString().toStdString());
        QAction* action = Frame()->Action(key.id);
        EXPECT_TRUE(action->shortcuts().contains(key.keys));
        // A fresh spy for each key, so that two keys of one command, such as Ctrl+C and
        // Ctrl+Insert, are counted apart. A disabled action still lists its shortcut but sends no
        // triggered signal, hence the expected 0.
        QSignalSpy spy(action, &QAction::triggered);
        QTest::keySequence(View(), key.keys);
        EXPECT_EQ(spy.count(), key.carried ? 1 : 0);
    }
    // Ctrl+O asked the view for files once, Ctrl+P for a printer once.
    EXPECT_EQ(View()->prompts.openAsks, 1);
    EXPECT_EQ(View()->prompts.printAsks, 1);
}

TEST_F(MainFrameTest, CopyKeyPutsSelectedNamesOnTheClipboard)
{
    Start();
    View()->Commands().AddWave(Wav("first.wav"));
    View()->Commands().AddWave(Wav("second.wav"));
    View()->SetItemState(1, true);
    // A known text first, so that something left on the clipboard earlier cannot pass for the
    // result.
    QApplication::clipboard()->setText(Q("before"));
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    // The selected row alone is copied, by file name without its folder, and the name ends with a
    // newline even when it is the only one.
    EXPECT_EQ(QApplication::clipboard()->text(), Q("second.wav\n"));
}

TEST_F(MainFrameTest, PaneKeysChangeNothing)
{
    Start();
    View()->Commands().AddWave(Wav("a.wav"));
    View()->Commands().AddWave(Wav("b.wav"));
    // Row 1 is selected and not row 0, so a key that jumped to the first row or cleared the
    // selection would be noticed.
    View()->SetItemState(1, true);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    View()->setFocus();
    for (QKeySequence keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
        QTest::keySequence(View(), keys);
        EXPECT_EQ(QApplication::focusWidget(), View());
        EXPECT_EQ(View()->GetItemCount(), 2);
        EXPECT_FALSE(View()->IsItemSelected(0));
        EXPECT_TRUE(View()->IsItemSelected(1));
        EXPECT_TRUE(Frame()->ToolBar()->isVisible());
        EXPECT_TRUE(Frame()->StatusBar()->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activeWindow(), Frame());
    }
}

TEST_F(MainFrameTest, FileNewEmptiesTheListAndKeepsTheTitle)
{
    Start({Wav("a.wav"), Wav("b.wav")});
    ASSERT_EQ(View()->GetItemCount(), 2);
    Frame()->Action(ID_FILE_NEW)->trigger();
    EXPECT_EQ(View()->GetItemCount(), 0);
    EXPECT_EQ(Frame()->windowTitle(), Q("無題 - Kadrune"));
    // Dropping two listed clips is expected to bring up no message box.
    EXPECT_TRUE(View()->prompts.messages.empty());
    // The list takes files again afterwards.
    View()->Commands().AddWave(Wav("c.wav"));
    EXPECT_EQ(FileNames(), std::vector<QString>{Q("c.wav")});
}

TEST_F(MainFrameTest, CommandLineFilesAreListedInOrderAndTheTitleStaysUntitled)
{
    const QString a = Wav("a.wav");
    const QString bad = Text("notes.wav", "not a wave file");
    const QString b = Wav("b.wav");
    Start({a, bad, b});
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("a.wav"), Q("b.wav")}));
    ASSERT_EQ(View()->prompts.messages.size(), 1u);
    // The box has the reason on its first line and the path at the start of the second. The path
    // is tested with startsWith because more text may follow it on that line.
    EXPECT_EQ(View()->prompts.messages[0].section(QLatin1Char('\n'), 0, 0),
              Q("Waveファイルと認識できませんでした"));
    EXPECT_TRUE(View()->prompts.messages[0].section(QLatin1Char('\n'), 1, 1).startsWith(bad));
    EXPECT_EQ(Frame()->windowTitle(), Q("無題 - Kadrune"));
    // The listed files enter the recent-file list, the last one first.
    EXPECT_EQ(App()->RecentFiles().Files(), (QStringList{b, a}));
}

// Notes whether a widget has painted.
class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    // The flag stays set once a paint has been seen. Returning false passes the event on; true
    // would swallow it and the window would not be drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(MainFrameTest, CommandLineFoldersBadFilesAndDuplicatesInOneBoxAfterThePaint)
{
    // A folder with two WAV files (listed in name order), a text file and a
    // subfolder (neither listed); two bad files; a file named again through
    // "./"; a file of the folder named again on its own.
    const std::filesystem::path folder = dir / "takes";
    std::filesystem::create_directories(folder / "deeper");
    WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(folder / "z.wav");
    WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(folder / "m.wav");
    WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(folder / "deeper" / "d.wav");
    WriteAll(folder / "readme.txt", Bytes{'x'});
    const QString a = Wav("a.wav");
    const QString bad1 = Text("bad1.wav", "not a wave file");
    const QString bad2 = Text("bad2.wav", "nor this one");
    // The path keeps its "." part, so it differs as text from the path of a.wav while naming the
    // same file. Comparing plain strings would list the file twice.
    const QString again = QString::fromStdString((dir.path() / "." / "a.wav").string());
    const QString inFolder = QString::fromStdString((folder / "m.wav").string());

    // InitInstance returns with the window made and the files still to be listed by the event
    // loop. That gap is used to install the paint filter, the hooks and the spy, none of which
    // could be set before the frame and the view exist.
    ASSERT_TRUE(App()->InitInstance({a, bad1, QString::fromStdString(folder.string()), again, bad2,
                                     inFolder},
                                    [](QWidget* parent) { return new ShellView(parent); }));
    // Nothing is listed before the window has painted.
    EXPECT_EQ(View()->GetItemCount(), 0);
    PaintSeen seen;
    Frame()->installEventFilter(&seen);
    bool paintedFirst = false;
    View()->prompts.realProgress = false;
    // Copies the flag at the moment the box comes up. Reading it after the wait would merely say
    // that the window painted at some time, perhaps after the box. The hook holds references to
    // locals, so they must outlive the listing.
    View()->prompts.onMessage = [&](const QString&) { paintedFirst = seen.painted; };
    QSignalSpy listed(App(), &CKadruneApp::commandLineListed);
    ASSERT_TRUE(listed.wait(120000));

    // The folder's files take the folder's place in the order and are sorted by name, although
    // z.wav was written first. The two repeated names add no row.
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("a.wav"), Q("m.wav"), Q("z.wav")}));
    // Both bad files in one box, under one first line, each named once.
    ASSERT_EQ(View()->prompts.messages.size(), 1u);
    const QStringList lines = View()->prompts.messages[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Q("Waveファイルと認識できませんでした"));
    EXPECT_TRUE(lines[1].startsWith(bad1));
    EXPECT_TRUE(lines[2].startsWith(bad2));
    EXPECT_EQ(lines[1].count(Q("bad1.wav")), 1);
    EXPECT_TRUE(paintedFirst);
    // One progress window over the six names, stepped once per name, ended
    // before the box.
    EXPECT_EQ(View()->prompts.progressWindows, 1);
    EXPECT_EQ(View()->prompts.progressEnds, 1);
    // Six is the number of command line arguments, with the folder counted as one. Counting its
    // two files singly would give seven.
    EXPECT_EQ(View()->prompts.progressTotals, std::vector<uint64_t>{6});
    EXPECT_EQ(View()->prompts.progressSteps, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(View()->prompts.endsBeforeMessage, std::vector<int>{1});
}

// Where the platform cannot tell the locks (here offscreen), the four panes
// are there, in order after the message pane, and empty.
TEST_F(MainFrameTest, LockPanesStayEmptyWhereThePlatformCannotTell)
{
    // The rest holds just where the locks cannot be read, so a platform that can read them stops
    // the test here.
    Start();
    ASSERT_FALSE(CLockPanes::CanRead());
    const char* const ids[] = {"ID_INDICATOR_KANA", "ID_INDICATOR_CAPS", "ID_INDICATOR_NUM",
                               "ID_INDICATOR_SCRL"};
    // Starts as the right edge of the message pane and then becomes the left edge of the pane
    // checked last, so the loop proves the order from left to right.
    int left = Frame()->MessagePane()->geometry().right();
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        auto* pane = Frame()->StatusBar()->findChild<QLabel*>(id);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->text().isEmpty());
        EXPECT_GT(pane->geometry().left(), left);
        left = pane->geometry().left();
    }
}

// A window place fitted to a screen of 0,0 1000x700 with a frame of 4 at
// the sides and the bottom and 30 at the top.
TEST(ScreenFitTest, FitsThePlaceAndItsFrameInsideTheScreen)
{
    const QRect screen(0, 0, 1000, 700);
    // QMargins takes left, top, right, bottom. The place inside the frame can thus span x from 4
    // to 996 and y from 30 to 696, at most 992 x 666. For the bottom right case, 996 - 600 gives x
    // 396 and 696 - 400 gives y 296.
    const QMargins frame(4, 30, 4, 4);
    const struct {
        QRect wanted;
        QRect fitted;
    } cases[] = {
        {{100, 100, 600, 400}, {100, 100, 600, 400}},  // fits: unchanged
        {{100, 100, 1200, 400}, {4, 100, 992, 400}},   // too wide: screen less the sides
        {{100, 100, 600, 900}, {100, 30, 600, 666}},   // too high: below the title
        {{800, 500, 600, 400}, {396, 296, 600, 400}},  // off the bottom right: moved in
        {{-300, -50, 600, 400}, {4, 30, 600, 400}},    // off the top left: moved in
        {{1500, 900, 2400, 1600}, {4, 30, 992, 666}},  // saved at twice the scale
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitInto(c.wanted, screen, frame), c.fitted)
            << c.wanted.x() << "," << c.wanted.y() << " " << c.wanted.width() << "x" << c.wanted.height();
    }
}

TEST_F(MainFrameTest, CommandLineOptionsAreNotFiles)
{
    // "-x" is dropped as an option. "--" is dropped too and ends the options, so "-b.wav" after it
    // counts as a file despite its dash.
    EXPECT_EQ(CKadruneApp::FilesFromCommandLine({Q("a.wav"), Q("-x"), Q("--"), Q("-b.wav"), Q("c.wav")}),
              (QStringList{Q("a.wav"), Q("-b.wav"), Q("c.wav")}));
}

TEST_F(MainFrameTest, RelativeCommandLinePathsAreMadeAbsolute)
{
    const QString a = Wav("rel.wav");
    // The current folder belongs to the whole process, so it is kept here and put back right after
    // Start; otherwise later tests would run in this test's folder.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    Start({Q("rel.wav")});
    QDir::setCurrent(cwd);
    EXPECT_EQ(FileNames(), std::vector<QString>{Q("rel.wav")});
    // The recent list holds the full path although the argument was just a name, so the entry
    // still works when the current folder is another one.
    EXPECT_EQ(App()->RecentFiles().Files(), QStringList{a});
}

TEST_F(MainFrameTest, ClosingWithClipsAsksNothing)
{
    Start({Wav("a.wav")});
    // close() returns false when the window refuses to close, so true means that the listed clip
    // did not hold it back.
    EXPECT_TRUE(Frame()->close());
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainFrameTest, ExitCommandClosesTheWindow)
{
    Start();
    Frame()->Action(ID_APP_EXIT)->trigger();
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainFrameTest, AboutBoxShowsIconAndClosesWithOk)
{
    Start();
    bool seen = false;
    // Queued before the command is triggered, because the About box is modal and trigger() returns
    // after it has closed. The timer fires in the box's own event loop and finds it as the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        // A failed ASSERT in the lambda leaves the lambda and not the test, so this flag tells the
        // test body that the box was really found.
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), Q("Kadruneのﾊﾞｰｼﾞｮﾝ情報"));
        EXPECT_EQ(dlg->parentWidget(), Frame());
        auto* icon = dlg->findChild<QLabel*>(QStringLiteral("IDR_MAINFRAME"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        // The version is the project's, as CMake hands it to the test.
        auto* version = dlg->findChild<QLabel*>(QStringLiteral("IDC_VERSION"));
        ASSERT_NE(version, nullptr);
        // The macro has to be a string literal, since the compiler joins it to the text in front
        // of it.
        EXPECT_EQ(version->text(), Q("Kadrune Version " KADRUNE_TEST_PROJECT_VERSION));
        EXPECT_TRUE(version->isVisible());
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("IDOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), Q("OK"));
        EXPECT_TRUE(ok->isDefault());
        // Has to stay the last step: the click ends the box and lets trigger() return, so the
        // dialog and its children should not be used after it.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Frame()->Action(ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kadrune::test
