// SPDX-License-Identifier: MIT
// The command table and the actions built from it: one action per row,
// its texts and keys from that row, and the popup running those actions.
#include <set>
#include <utility>
#include <vector>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "ViewFixture.h"
#include "res/Resource.h"
#include "view/CommandActions.h"
#include "view/CommandTable.h"

namespace kadrune::test {
namespace {

class CommandTableTest : public ViewTest {};

TEST_F(CommandTableTest, EachRowHasOneActionAndOnePlaceInEachBar)
{
    std::set<int> ids;
    std::set<std::pair<int, int>> menuPlaces;
    std::set<int> barPlaces, popupPlaces;
    for (const CommandRow& row : CommandRows()) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second);
        QAction* action = view->Actions().Action(row.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->data().toInt(), row.id);
        EXPECT_EQ(FindCommand(row.id), &row);
        ASSERT_NE(row.prompt, nullptr);
        ASSERT_NE(row.tip, nullptr);
        EXPECT_EQ(action->statusTip(), Q(row.prompt));
        EXPECT_EQ(action->toolTip(), Q(row.tip));
        if (row.menu != Menu::None)
            EXPECT_TRUE(menuPlaces.insert({int(row.menu), row.menuAt}).second);
        if (row.barAt)
            EXPECT_TRUE(barPlaces.insert(row.barAt).second);
        if (row.popupAt) {
            EXPECT_TRUE(popupPlaces.insert(row.popupAt).second);
            EXPECT_NE(row.popupText, nullptr);
        }
        // Nothing handles it: disabled everywhere.
        if (!row.run)
            EXPECT_FALSE(action->isEnabled());
    }
    EXPECT_EQ(view->Actions().Action(12345), nullptr);
}

// The menu text carries the first key after a tab, as the key reads.
TEST_F(CommandTableTest, MenuTextsShowTheFirstKey)
{
    const struct {
        int id;
        const char* text;
        QList<QKeySequence> keys;
    } cases[] = {
        {ID_WAVE_PLAY, "演奏(&P)\tF5", {QKeySequence(Qt::Key_F5)}},
        {ID_WAVE_LOUDNESS, "ﾗｳﾄﾞﾈｽ正規化(&L)...\tCtrl+Shift+L",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}},
        {ID_EDIT_CLEAR, "一覧から外す(&D)\tDel", {QKeySequence(Qt::Key_Delete)}},
        {ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", {}},
        // No menu item: the tool tip names it.
        {ID_FILE_NEW, "新規ﾌｧｲﾙ", {QKeySequence(Qt::CTRL | Qt::Key_N)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QAction* action = view->Actions().Action(c.id);
        EXPECT_EQ(action->text(), Q(c.text));
        EXPECT_EQ(action->shortcuts(), c.keys);
    }
}

// A popup entry runs the very action the window's menu, keys and tool bar
// use: the same handler, with the same enabling (MouseTest: a disabled Play).
TEST_F(CommandTableTest, APopupEntryTriggersTheMenusAction)
{
    AddWav("a.wav");
    int volumeRuns = 0;
    prompts->onVolume = [&](CVolumeDlg&) {
        ++volumeRuns;
        return int(QDialog::Rejected);
    };
    QString wanted;
    std::vector<std::pair<int, QString>> entries;
    prompts->onPopup = [&](QMenu& menu, const QPoint&) -> QAction* {
        entries.clear();
        for (QAction* entry : menu.actions())
            if (!entry->isSeparator())
                entries.emplace_back(entry->data().toInt(), entry->text());
        for (QAction* entry : menu.actions())
            if (entry->text() == wanted)
                return entry;
        return nullptr;
    };
    QAction* volume = view->Actions().Action(ID_WAVE_VOLUME);
    QSignalSpy spy(volume, &QAction::triggered);
    const QPoint row0 = view->visualRect(view->Model().index(0, 0)).center();

    wanted = Q("音量の調整");
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, row0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(volumeRuns, 1);
    // Each entry stands for its row's command.
    EXPECT_EQ(entries, (std::vector<std::pair<int, QString>>{
                           {ID_WAVE_PLAY, Q("曲の演奏")},
                           {ID_WAVE_NORMALIZE, Q("音量の正規化")},
                           {ID_WAVE_VOLUME, Q("音量の調整")},
                           {ID_WAVE_SKIP, Q("曲の切り抜き")},
                           {ID_WAVE_TRIM_SILENCE, Q("無音部分のﾄﾘﾑ")},
                           {ID_WAVE_CONVERT, Q("形式の変換")},
                           {ID_WAVE_MEASURE, Q("ﾗｳﾄﾞﾈｽの測定")},
                           {ID_WAVE_LOUDNESS, Q("ﾗｳﾄﾞﾈｽ正規化")},
                       }));
    volume->trigger();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(volumeRuns, 2);
}

} // namespace
} // namespace kadrune::test
