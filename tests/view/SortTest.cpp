// SPDX-License-Identifier: MIT
// The column sort: the Shift-JIS text order, header clicks, reversal and
// the tie-break on the file name.
#include <QHeaderView>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>

#include "ViewFixture.h"
#include "dialogs/VolumeDlg.h"
#include "view/SortKey.h"

namespace kadrune::test {
namespace {

using kadrune::view::Cp932Rank;
using kadrune::view::SortKey;

int Compare(const char* a, const char* b)
{
    int r = SortKey(Q(a)).compare(SortKey(Q(b)));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

TEST(SortKeyTest, OrderOfTexts)
{
    const struct {
        const char* first;
        const char* second;
    } ordered[] = {
        {"1024KB", "512KB"}, // digits are not read as numbers
        {"1000", "500"},
        {"1:00", "59"},
        {"10", "9"},
        {"", "0"},           // an empty cell first
        {"B", "a"},          // upper case before lower case
        {"a", "ab"},         // a beginning first
        {"~", "ｱ"},          // ASCII before half-width katakana
        {"ｱ.wav", "あ.wav"}, // half-width katakana (one byte) before double-byte
        {"ﾟ", "　"},          // the last single byte before the first double byte
        {"あ", "亜"},         // hiragana 0x82A0 before kanji 0x889F
        {"亜", "腕"},         // JIS level 1 order: 0x889F before 0x9872
        // Orders where the code table and Unicode disagree.
        {"Ａ", "あ"},         // 0x8260 before 0x82A0
        {"～", "亜"},         // 0x8160 before 0x889F
        {"腕", "弌"},         // level 1 (0x9872) before level 2 (0x9940)
        {"ア", "亜"},         // katakana 0x8341 before kanji
        {"亜", "é"},          // CP932 has no é: after every CP932 character
        {"é", "😀"},          // those by code point
    };
    if (!kadrune::view::HaveCp932Table())
        GTEST_SKIP() << "no CP932 converter in this Qt";
    for (const auto& c : ordered) {
        EXPECT_EQ(Compare(c.first, c.second), -1) << c.first << " < " << c.second;
        EXPECT_EQ(Compare(c.second, c.first), 1) << c.second << " > " << c.first;
    }
    EXPECT_EQ(Compare("same.wav", "same.wav"), 0);
}

TEST(SortKeyTest, TheTieBreakCountsOnlyBetweenEqualMainTexts)
{
    const struct {
        const char* main1;
        const char* sub1;
        const char* main2;
        const char* sub2;
        int order;
    } cases[] = {
        {"1", "z.wav", "10", "a.wav", -1}, // a shorter main text first, whatever the names
        {"10", "a.wav", "1", "z.wav", 1},
        {"22KHz", "a.wav", "22KHz", "b.wav", -1},
        {"22KHz", "b.wav", "22KHz", "a.wav", 1},
        {"22KHz", "b.wav", "22KHz", "b.wav", 0},
        {"", "z.wav", "0", "a.wav", -1},
        {"😀", "a.wav", "😀", "b.wav", -1}, // three units each, then the names
    };
    for (const auto& c : cases) {
        kadrune::view::CSortKeys keys(2, 64);
        keys.Add(Q(c.main1), Q(c.sub1));
        keys.Add(Q(c.main2), Q(c.sub2));
        int r = keys[0].compare(keys[1]);
        EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.order) << c.main1 << " " << c.sub1 << " / " << c.main2 << " " << c.sub2;
    }
}

TEST(SortKeyTest, RanksAreCp932Codes)
{
    EXPECT_EQ(Cp932Rank(U'A'), 0x41u);
    EXPECT_EQ(Cp932Rank(U'\x1a'), 0x1Au);
    EXPECT_EQ(Cp932Rank(U'ｱ'), 0xB1u);
    EXPECT_EQ(Cp932Rank(U'｡'), 0xA1u);
    EXPECT_EQ(Cp932Rank(U'ﾟ'), 0xDFu);
    EXPECT_GT(Cp932Rank(U'😀'), 0xFFFFu);
    if (!kadrune::view::HaveCp932Table())
        GTEST_SKIP() << "no CP932 converter in this Qt";
    EXPECT_EQ(Cp932Rank(U'あ'), 0x82A0u);
    EXPECT_EQ(Cp932Rank(U'亜'), 0x889Fu);
    EXPECT_EQ(Cp932Rank(U'～'), 0x8160u); // the full-width tilde of Windows' table
    EXPECT_EQ(Cp932Rank(U'　'), 0x8140u);
}

class SortViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Names, rates and sizes chosen so each column orders differently.
        AddWav("c.wav", 1, 22050, 8, 22050 * 2);
        AddWav("a.wav", 1, 22050, 8, 22050);
        AddWav("d.wav", 2, 11025, 16, 11025 * 4 * 10);
        AddWav("b.wav", 1, 8000, 16, 8000 * 2 * 61);
    }

    void ClickHeader(int column)
    {
        QHeaderView* head = view->header();
        QPoint at(head->sectionViewportPosition(column) + head->sectionSize(column) / 2,
                  head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    std::vector<QString> Names() const { return Column(0); }
    static std::vector<QString> L(std::initializer_list<const char*> names)
    {
        std::vector<QString> v;
        for (const char* n : names)
            v.push_back(QString::fromUtf8(n));
        return v;
    }
};

TEST_F(SortViewTest, ClicksSortReverseAndSwitchColumns)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const struct {
        int column;
        std::vector<QString> names;
        bool descending;
    } steps[] = {
        // First click on File Name: ascending.
        {0, L({"a.wav", "b.wav", "c.wav", "d.wav"}), false},
        {0, L({"d.wav", "c.wav", "b.wav", "a.wav"}), true},
        {0, L({"a.wav", "b.wav", "c.wav", "d.wav"}), false},
        // Freq as text: "11KHz" < "22KHz" < "8KHz"; the two 22KHz rows by name.
        {2, L({"d.wav", "a.wav", "c.wav", "b.wav"}), false},
        // Reversed, the tie-break on the name runs the same way.
        {2, L({"b.wav", "c.wav", "a.wav", "d.wav"}), true},
        // Time: "1" (a), "10" (d), "1:01" (b), "2" (c).
        {5, L({"a.wav", "d.wav", "b.wav", "c.wav"}), false},
        // Size: "21KB" (a), "430KB" (d), "43KB" (c), "953KB" (b).
        {4, L({"a.wav", "d.wav", "c.wav", "b.wav"}), false},
        // Equal levels: the file name alone decides, descending.
        {6, L({"a.wav", "b.wav", "c.wav", "d.wav"}), false},
        {6, L({"d.wav", "c.wav", "b.wav", "a.wav"}), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.column);
        ClickHeader(step.column);
        EXPECT_EQ(Names(), step.names);
        EXPECT_EQ(view->SortColumn(), step.column);
        EXPECT_EQ(view->SortDescending(), step.descending);
        EXPECT_TRUE(view->header()->isSortIndicatorShown());
        EXPECT_EQ(view->header()->sortIndicatorSection(), step.column);
        EXPECT_EQ(view->header()->sortIndicatorOrder(),
                  step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

// Rows with the same Clip mark are ordered by their sample peak at the
// level, not by name: the names here run the other way.
TEST_F(SortViewTest, ClipTiesAreBrokenBySamplePeak)
{
    // Rows c, a, d, b; linear sample peaks at level 1000. Over 1.0 clips.
    const double peaks[] = {0.5, 0.9, 1.2, 1.5};
    for (int r = 0; r < 4; ++r)
        Clip(r)->SetLoudness(LoudnessInfo{true, -20.0, 5.0, peaks[r], peaks[r]});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ClickHeader(kColClip);
    EXPECT_EQ(Names(), L({"c.wav", "a.wav", "d.wav", "b.wav"}));
    ClickHeader(kColClip);
    EXPECT_EQ(Names(), L({"b.wav", "d.wav", "a.wav", "c.wav"}));
}

// Every title has room beside it for the sort arrow.
TEST_F(SortViewTest, TheSortArrowNeverCoversATitle)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QHeaderView* head = view->header();
    const QFontMetrics metrics(head->font());
    const int arrow = head->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, head);
    const int margin = head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(head->sectionSize(c), metrics.horizontalAdvance(title) + arrow + 3 * margin)
            << title.toStdString();
    }
}

TEST_F(SortViewTest, RowsKeepTheirClipsAndSelection)
{
    Select({1}); // a.wav
    std::vector<CWaveFile*> before;
    for (int r = 0; r < 4; ++r)
        before.push_back(Clip(r));
    view->OnColumnClick(0);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(view->currentIndex().row(), 0);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(QString::fromStdString(Clip(r)->Path()).section('/', -1), view->GetItemText(r, 0));
    // Slots do not move.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->Model().ClipAt(i), before[size_t(i)]);
}

TEST_F(SortViewTest, ARowAddedAfterASortStaysLastUntilTheNextClick)
{
    view->OnColumnClick(0);
    AddWav("0.wav");
    EXPECT_EQ(Names(), L({"a.wav", "b.wav", "c.wav", "d.wav", "0.wav"}));
    view->OnColumnClick(0); // the same header again: reversed
    EXPECT_EQ(Names(), L({"d.wav", "c.wav", "b.wav", "a.wav", "0.wav"}));
}

TEST_F(SortViewTest, EmptyFadeCellsComeFirst)
{
    // Volume turns a zero fade into an empty cell; the other rows show "0".
    Select({2});
    prompts->onVolume = [](CVolumeDlg&) { return int(QDialog::Rejected); };
    Commands().OnWaveVolume();
    ASSERT_EQ(view->GetItemText(2, 7), QString());
    view->OnColumnClick(7);
    EXPECT_EQ(Names(), L({"d.wav", "a.wav", "b.wav", "c.wav"}));
}

TEST_F(SortViewTest, HalfWidthKatakanaBeforeDoubleByteNames)
{
    if (!kadrune::view::HaveCp932Table())
        GTEST_SKIP() << "no CP932 converter in this Qt";
    AddWav("あ.wav");
    AddWav("ｱ.wav");
    AddWav("亜.wav");
    AddWav("Z.wav");
    view->OnColumnClick(0);
    EXPECT_EQ(Names(), L({"Z.wav", "a.wav", "b.wav", "c.wav", "d.wav", "ｱ.wav", "あ.wav", "亜.wav"}));
}

} // namespace
} // namespace kadrune::test
