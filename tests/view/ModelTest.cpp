// SPDX-License-Identifier: MIT
// The list model: the owner of the clips, whose cells are read from their
// clips when shown, and which says which cells a change touches.
#include <QSignalSpy>

#include "ViewFixture.h"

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

} // namespace
} // namespace kadrune::test
