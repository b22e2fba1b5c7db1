// SPDX-License-Identifier: MIT
// Save in place and Join, from the list's side: which rows, which messages,
// which files.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QApplication>

#include "ViewFixture.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

using ViewSaveTest = ViewTest;

TEST_F(ViewSaveTest, FailingRowsStaySucceedingRowsLeaveAndNoRowIsSkipped)
{
    const QString a = AddWav("a.wav", 1, 8000, 8, 8000, 1);
    const QString b = AddWav("b.wav", 1, 8000, 8, 8000, 2);
    AddWav("c.wav", 1, 8000, 8, 8000, 3);
    const QString d = AddWav("d.wav", 1, 8000, 8, 8000, 4);
    const QString e = AddWav("e.wav", 1, 8000, 8, 8000, 5);
    const Bytes dBefore = ReadAll(d.toStdString());
    for (int r : {0, 1, 2})
        Clip(r)->SetLevel(500);
    Clip(4)->SetSkipIn(1000);
    std::filesystem::remove(a.toStdString()); // a cannot be read any more

    CWaveFile* c = Clip(2);
    Select({0, 1, 3, 4});
    Commands().OnFileSave();

    // The program's text, then the file and why: it is gone.
    EXPECT_EQ(prompts->messages, (std::vector<QString>{Q(texts::kSaveFailed) + QLatin1Char('\n') + a +
                                                       QStringLiteral(": ") +
                                                       QString::fromUtf8(std::strerror(ENOENT))}));
    EXPECT_EQ(Column(0), (std::vector<QString>{QStringLiteral("a.wav"), QStringLiteral("c.wav")}));
    EXPECT_EQ(view->GetItemData(0), 0);
    EXPECT_EQ(view->GetItemData(1), 2);
    EXPECT_EQ(view->Model().ClipAt(2), c);
    for (int slot : {1, 3, 4})
        EXPECT_EQ(view->Model().ClipAt(slot), nullptr);
    EXPECT_EQ(view->Model().SlotCount(), 5); // slots are not handed out again
    EXPECT_EQ(Clip(0)->Level(), 500); // the failed clip keeps its edits
    EXPECT_EQ(c->Level(), 500);

    EXPECT_EQ(ReadAll(d.toStdString()), dBefore); // no edits: untouched
    EXPECT_EQ(ReadAll(e.toStdString()).size(), 44u + 8000 - 1000);
    EXPECT_NE(ReadAll(b.toStdString()), WavBuilder::Pcm(1, 8000, 8, Pattern(8000, 2)).Build());
    // a failed before its job began, d had nothing to write.
    EXPECT_EQ(prompts->progressTexts,
              (std::vector<std::string>{"2 / 4  " + b.toStdString(), "4 / 4  " + e.toStdString()}));

    // The next file takes the next slot.
    AddWav("f.wav");
    EXPECT_EQ(view->GetItemData(2), 5);
}

// A row the trims leave nothing of is refused with its file's name; its file
// and settings stay, the other rows are saved.
TEST_F(ViewSaveTest, EmptyRegionRowIsRefusedAndKeepsItsFileAndSettings)
{
    const QString a = AddWav("a.wav", 1, 8000, 8, 8000, 1);
    AddWav("b.wav", 1, 8000, 8, 8000, 2);
    const Bytes aBefore = ReadAll(a.toStdString());
    Clip(0)->SetSkipIn(3000);
    Clip(0)->SetSkipOutAt(3000);
    Clip(0)->SetLevel(700);
    Clip(1)->SetLevel(500);
    Select({0, 1});
    Commands().OnFileSave();

    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith(Q(texts::kSaveFailed) + QLatin1Char('\n')));
    EXPECT_TRUE(prompts->messages[0].contains(a));
    EXPECT_EQ(Column(0), (std::vector<QString>{QStringLiteral("a.wav")}));
    EXPECT_EQ(ReadAll(a.toStdString()), aBefore);
    EXPECT_EQ(Clip(0)->SkipIn(), 3000u);
    EXPECT_EQ(Clip(0)->SkipOut(), 5000u);
    EXPECT_EQ(Clip(0)->Level(), 700);
}

TEST_F(ViewSaveTest, WithTheRealProgressWindow)
{
    const QString a = AddWav("a.wav", 2, 22050, 16, 22050 * 4 * 3);
    Clip(0)->SetFeedIn(1);
    prompts->realProgress = true;
    Select({0});
    Commands().OnFileSave();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(ReadAll(a.toStdString()).size(), 44u + 22050 * 4 * 3);
}

class ViewJoinTest : public ViewTest {
protected:
    std::string Out(const std::string& name) { return (dir / name).string(); }
};

TEST_F(ViewJoinTest, ChecksComeBeforeTheFileDialog)
{
    const struct {
        const char* what;
        std::vector<uint32_t> rates; // one row each
        std::vector<uint16_t> channels;
        std::initializer_list<int> selected;
        const char* message; // null: none
        int asks;
        const char* reason = nullptr; // the box's second line: the field that differs
    } cases[] = {
        {"empty list", {}, {}, {}, texts::kSelectWave, 0},
        {"nothing selected", {8000, 8000}, {1, 1}, {}, texts::kSelectWave, 0},
        // Rates and mono to stereo are converted to the first row's format.
        {"rates differ", {8000, 8000, 11025}, {1, 1, 1}, {0, 2}, nullptr, 1},
        {"channels differ", {8000, 8000}, {1, 2}, {0, 1}, nullptr, 1},
        {"no matrix", {8000, 8000}, {1, 3}, {0, 1}, texts::kMixedFormats, 0,
         "j1.wav: no channel matrix from 3 channels (0x7) to 1: only stereo to mono, mono to stereo and 5.1 to stereo"},
        {"unselected rows may differ", {8000, 11025, 8000}, {1, 1, 1}, {0, 2}, nullptr, 1},
        {"cancelled", {8000}, {1}, {0}, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->OnInitialUpdate();
        prompts->messages.clear();
        prompts->joinAsks = 0;
        prompts->joinName.clear(); // the dialog is cancelled
        for (size_t i = 0; i < c.rates.size(); ++i)
            AddWav("j" + std::to_string(i) + ".wav", c.channels[i], c.rates[i], 8, 4000);
        Select(c.selected);
        Commands().OnWaveJoin();
        QString message = c.message ? Q(c.message) : QString();
        if (c.reason)
            message += QLatin1Char('\n') + Q(c.reason);
        EXPECT_EQ(prompts->messages, c.message ? std::vector<QString>{message}
                                            : std::vector<QString>{});
        EXPECT_EQ(prompts->joinAsks, c.asks);
    }
    EXPECT_TRUE(prompts->progressTexts.empty());
}

TEST_F(ViewJoinTest, WritesTheSelectedRowsInDisplayedOrder)
{
    AddWav("a.wav", 1, 8000, 8, 3000, 1);
    AddWav("b.wav", 1, 8000, 8, 3000, 2);
    AddWav("c.wav", 1, 8000, 8, 5000, 3);
    Clip(2)->SetSkipIn(1000);
    view->OnColumnClick(0);
    view->OnColumnClick(0); // c, b, a
    Select({0, 2});
    prompts->joinName = QString::fromStdString(Out("joined.wav"));
    Commands().OnWaveJoin();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(prompts->progressTexts, (std::vector<std::string>{Out("joined.wav")}));

    Bytes expected;
    Bytes c = Pattern(5000, 3);
    Bytes a = Pattern(3000, 1);
    expected.insert(expected.end(), c.begin() + 1000, c.end());
    expected.insert(expected.end(), a.begin(), a.end());
    Bytes out = ReadAll(Out("joined.wav"));
    // The samples, then the join's seam markers.
    ASSERT_GE(out.size(), 44u + expected.size());
    EXPECT_EQ(uint32_t(out[40] | out[41] << 8 | out[42] << 16 | out[43] << 24), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 44));
    // The sources and the list are as they were.
    EXPECT_EQ(view->GetItemCount(), 3);
    EXPECT_EQ(Clip(0)->SkipIn(), 1000u);
}

TEST_F(ViewJoinTest, FailuresHaveTheirMessages)
{
    const QString a = AddWav("a.wav", 1, 8000, 8, 3000, 1);
    AddWav("b.wav", 1, 8000, 8, 3000, 2);
    const Bytes aBefore = ReadAll(a.toStdString());
    const struct {
        QString output;
        const char* message;
        const char* reason; // the second line, when there is one
    } cases[] = {
        {a, texts::kJoinSameFile, ""},
        {QString::fromStdString(Out("no/such/folder/out.wav")), texts::kSaveFailed,
         std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        prompts->messages.clear();
        Select({0, 1});
        prompts->joinName = c.output;
        Commands().OnWaveJoin();
        // The second line names the output, and why when that is known.
        QString expected = Q(c.message) + QLatin1Char('\n') + c.output;
        if (*c.reason)
            expected += QStringLiteral(": ") + QString::fromUtf8(c.reason);
        EXPECT_EQ(prompts->messages, (std::vector<QString>{expected}));
    }
    EXPECT_EQ(ReadAll(a.toStdString()), aBefore);
}

} // namespace
} // namespace kadrune::test
