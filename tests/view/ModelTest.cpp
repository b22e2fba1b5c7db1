// SPDX-License-Identifier: MIT
// The list model: the owner of the clips, whose cells are read from their
// clips when shown, and which says which cells a change touches.
#include <QSignalSpy>

#include "ViewFixture.h"
#include "res/Language.h"
#include "support/WavBuilder.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

using ModelTest = ViewTest;

struct Touched {
    int row, first, last;
    bool operator==(const Touched&) const = default;
};

std::vector<Touched> Cells(const QSignalSpy& spy)
{
    std::vector<Touched> out;
    for (const QList<QVariant>& args : spy) {
        const QModelIndex from = args[0].toModelIndex(), to = args[1].toModelIndex();
        EXPECT_EQ(from.row(), to.row());
        out.push_back({from.row(), from.column(), to.column()});
    }
    return out;
}

TEST_F(ModelTest, CellsAreReadFromTheClipAndEachChangeNamesItsCells)
{
    AddWav("a.wav", 1, 8000, 8, 8000);          // 8000 bytes per second
    AddWav("b.wav", 2, 8000, 16, 32000 * 90 + 5); // 32000 bytes per second
    CClipListModel& model = view->Model();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Row 1's clip changes; its cells show it as soon as they are asked.
    CWaveFile* b = Clip(1);
    b->SetLevel(750);
    b->SetFeedIn(61);
    b->SetSkipIn(32000 * 2 + 1);
    b->SetSkipOut(32000 * 65);
    // 2880005 bytes: 2812 KB, 90 s.
    const char* before[] = {"b.wav", "2", "8KHz", "16", "2812KB", "1:30",
                            "750",   "1:01", "0",   "2",  "1:05"};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(model.data(model.index(1, c)).toString(), QString::fromUtf8(before[c])) << c;

    model.LevelChanged(1);
    model.TrimsChanged(0);
    model.VolumeChanged(1);
    // Each also names the loudness cells (11 to 13): they follow the level
    // and lose their scan with a trim.
    EXPECT_EQ(Cells(changed), (std::vector<Touched>{{1, 6, 6}, {1, 11, 13}, {0, 9, 10}, {0, 11, 13},
                                                    {1, 6, 8}, {1, 11, 13}}));
    // Once Volume Control has run on a row, its fades show plain seconds
    // and no fade an empty cell.
    EXPECT_EQ(model.Text(1, 7), QStringLiteral("61"));
    EXPECT_EQ(model.Text(1, 8), QString());
    EXPECT_EQ(model.Text(0, 7), QStringLiteral("0"));

    // The plain fades go with their row when it moves.
    view->OnColumnClick(0);
    view->OnColumnClick(0); // b, a
    EXPECT_EQ(model.Text(0, 0), QStringLiteral("b.wav"));
    EXPECT_EQ(model.Text(0, 8), QString());
    EXPECT_EQ(model.Text(1, 8), QStringLiteral("0"));
    EXPECT_EQ(model.ClipOfRow(0), b);
    EXPECT_EQ(model.Slot(0), 1);
}

// A file that ends before its data chunk does: its row counts the data
// there (944 bytes of 16-bit stereo at 44.1 kHz, not the 17640 claimed), and
// the Time tip says so, in either language.
TEST_F(ModelTest, TruncatedFileShowsWhatIsThereWithANote)
{
    Bytes samples(944, 0x11);
    WavBuilder b;
    b.Fmt(1, 2, 44100, 176400, 4, 16).DataClaiming(17640, samples);
    b.Write(dir / "cut.wav");
    Commands().AddWave(QString::fromStdString((dir / "cut.wav").string()));
    ASSERT_EQ(1, view->Model().Count());
    CClipListModel& model = view->Model();
    EXPECT_EQ(model.Text(0, kColSize), QStringLiteral("0KB"));
    EXPECT_EQ(model.Text(0, kColTime), QStringLiteral("0"));
    QString tip = model.ToolTip(0, kColTime);
    EXPECT_TRUE(tip.contains(QString::fromUtf8("ﾌｧｲﾙがﾃﾞｰﾀの途中で終わっています: 17640 ﾊﾞｲﾄのうち 944 ﾊﾞｲﾄ")))
        << tip.toStdString();
    res::UseLanguage(Language::English);
    tip = model.ToolTip(0, kColTime);
    res::UseLanguage(Language::Japanese);
    EXPECT_TRUE(tip.contains(QStringLiteral("944 of the 17640 bytes it claims are there"))) << tip.toStdString();
}

TEST_F(ModelTest, DeletingAClipTakesItsRowAndLeavesItsSlotEmpty)
{
    AddWav("a.wav");
    AddWav("b.wav");
    AddWav("c.wav");
    CClipListModel& model = view->Model();
    CWaveFile* c = model.ClipAt(2);
    model.DeleteClip(1);
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(model.ClipAt(1), nullptr);
    EXPECT_EQ(model.ClipOfRow(1), c);
    EXPECT_EQ(model.FindSlot(1), -1);
    EXPECT_EQ(model.FindSlot(2), 1);
    EXPECT_EQ(model.SlotCount(), 3);
    // Out of range asks give nothing.
    EXPECT_EQ(model.ClipAt(-1), nullptr);
    EXPECT_EQ(model.ClipAt(model.SlotCapacity()), nullptr);
    EXPECT_EQ(model.Text(5, 0), QString());
    EXPECT_EQ(model.Text(0, 14), QString());
}


// Rows found by slot stay right through every change of the rows, and rows
// that go and come back together do so in one removal and one insertion.
TEST_F(ModelTest, SlotsAreFoundThroughRemovalsReturnsAndSorts)
{
    for (int i = 0; i < 8; ++i)
        AddWav("r" + std::to_string(i) + ".wav");
    CClipListModel& model = view->Model();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int slot = 0; slot < model.SlotCount(); ++slot) {
            int expected = -1; // the plain walk over the rows
            for (int r = 0; r < model.Count(); ++r)
                if (model.Slot(r) == slot)
                    expected = r;
            EXPECT_EQ(model.FindSlot(slot), expected) << "slot " << slot;
        }
    };
    check("listed");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const std::vector<CClipListModel::RowPlace> places = model.PlacesOf({2, 3, 4, 6});
    model.RemoveRowsOf({2, 3, 4, 6});
    EXPECT_EQ(removed.size(), 2); // rows 6, then 2..4
    check("taken off");
    view->OnColumnClick(kColFileName);
    view->OnColumnClick(kColFileName); // descending: the rows turn over
    check("sorted");
    view->OnColumnClick(kColFileName);
    model.PutBack(places);
    EXPECT_EQ(inserted.size(), 2); // 2..4, then 6
    check("put back");
    std::vector<int> order;
    for (int r = 0; r < model.Count(); ++r)
        order.push_back(model.Slot(r));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    model.DeleteClip(0);
    check("deleted");
}

// Undo selects what it touched as runs of rows, not as a range per row.
TEST_F(ModelTest, UndoSelectsTheRowsItTouchedInOneRangePerRun)
{
    for (int i = 0; i < 6; ++i)
        AddWav("u" + std::to_string(i) + ".wav");
    Commands().ClearHistory();
    Select({0, 1, 2, 4, 5});
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 500;
        return int(QDialog::Accepted);
    };
    Commands().OnWaveVolume();
    view->selectionModel()->clearSelection();
    Commands().OnEditUndo();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(view->selectionModel()->selection().size(), 2);
}

} // namespace
} // namespace kadrune::test
