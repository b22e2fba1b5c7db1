// SPDX-License-Identifier: MIT
// Save and Normalize of many rows: one progress window for the batch with
// "n / N" before each file's path, the saved rows leaving the list together,
// and a Cancel that leaves the current and later files alone.
#include <algorithm>
#include <filesystem>
#include <vector>

#include <QAbstractItemModel>
#include <QObject>

#include "ViewFixture.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

// What the list's model told its views about rows going.
struct Removals {
    explicit Removals(CClipListModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) { ranges.push_back({first, last}); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    std::vector<std::pair<int, int>> ranges;
    int resets = 0;
};

class BatchTest : public ViewTest {
protected:
    // n rows of files with seeds 1..n, every one with an edit to write.
    std::vector<QString> AddEdited(int n)
    {
        std::vector<QString> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back(AddWav("f" + std::to_string(i) + ".wav", 1, 8000, 8, 8000, uint32_t(i + 1)));
            before.push_back(ReadAll(paths.back().toStdString()));
            Clip(i)->SetLevel(500);
        }
        return paths;
    }
    std::string Numbered(int n, int of, const QString& path) const
    {
        return std::to_string(n) + " / " + std::to_string(of) + "  " + path.toStdString();
    }

    std::vector<Bytes> before;
};

TEST_F(BatchTest, SaveShowsOneWindowNumberedInOrderAndRemovesTheRowsAtOnce)
{
    const std::vector<QString> paths = AddEdited(5);
    Removals removals(view->Model());
    Select({0, 1, 2, 3, 4});
    Commands().OnFileSave();

    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressEnds, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(Numbered(i + 1, 5, paths[size_t(i)]));
    EXPECT_EQ(prompts->progressTexts, expected);
    EXPECT_EQ(removals.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(removals.resets, 0);
    EXPECT_EQ(view->GetItemCount(), 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(ReadAll(paths[size_t(i)].toStdString()), before[size_t(i)]) << i;
        EXPECT_EQ(view->Model().ClipAt(i), nullptr);
    }
    EXPECT_TRUE(prompts->messages.empty());
}

// A row that fails stays, and with it the rows around it go in one removal
// for each run of neighbours: two here, not four.
TEST_F(BatchTest, AFailedRowSplitsTheRemovalAndIsReportedInOneBox)
{
    const std::vector<QString> paths = AddEdited(6);
    std::filesystem::remove(paths[2].toStdString());
    std::filesystem::remove(paths[3].toStdString());
    AddWav("unselected.wav");
    Removals removals(view->Model());
    Select({0, 1, 2, 3, 4, 5});
    Commands().OnFileSave();

    EXPECT_EQ(removals.ranges, (std::vector<std::pair<int, int>>{{4, 5}, {0, 1}}));
    EXPECT_EQ(Column(0), (std::vector<QString>{Q("f2.wav"), Q("f3.wav"), Q("unselected.wav")}));
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith(Q(texts::kSaveFailed) + QLatin1Char('\n')));
    EXPECT_TRUE(prompts->messages[0].contains(paths[2]));
    EXPECT_TRUE(prompts->messages[0].contains(paths[3]));
    // The rows that stayed keep their selection and edits.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Clip(0)->Level(), 500);
}

TEST_F(BatchTest, CancelInTheThirdRowLeavesItAndTheLaterFilesAlone)
{
    const std::vector<QString> paths = AddEdited(5);
    prompts->cancelInText = 3;
    Select({0, 1, 2, 3, 4});
    Commands().OnFileSave();

    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressTexts,
              (std::vector<std::string>{Numbered(1, 5, paths[0]), Numbered(2, 5, paths[1]),
                                        Numbered(3, 5, paths[2])}));
    for (int i : {0, 1})
        EXPECT_NE(ReadAll(paths[size_t(i)].toStdString()), before[size_t(i)]) << i;
    for (int i : {2, 3, 4})
        EXPECT_EQ(ReadAll(paths[size_t(i)].toStdString()), before[size_t(i)]) << i;
    EXPECT_EQ(Column(0), (std::vector<QString>{Q("f2.wav"), Q("f3.wav"), Q("f4.wav")}));
    for (int r : {0, 1, 2})
        EXPECT_EQ(Clip(r)->Level(), 500);
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(BatchTest, NormalizeShowsOneWindowAndCancelKeepsTheLaterLevels)
{
    const std::vector<QString> paths = AddEdited(3);
    Select({0, 1, 2});
    Commands().OnWaveNormalize();
    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressEnds, 1);
    EXPECT_EQ(prompts->progressTexts,
              (std::vector<std::string>{Numbered(1, 3, paths[0]), Numbered(2, 3, paths[1]),
                                        Numbered(3, 3, paths[2])}));

    for (int r : {0, 1, 2}) {
        Clip(r)->SetLevel(700);
        Clip(r)->SetPeak(-1);
    }
    prompts->progressTexts.clear();
    prompts->cancelInText = 2;
    Commands().OnWaveNormalize();
    EXPECT_EQ(prompts->progressTexts.size(), 2u);
    EXPECT_NE(Clip(0)->Level(), 700);
    EXPECT_EQ(Clip(1)->Level(), 700);
    EXPECT_EQ(Clip(2)->Level(), 700);
}

} // namespace
// Measure loudness of several rows: one window counting the rows that need a
// scan (a measured row is skipped), and a Cancel keeps the later rows unmeasured.
TEST_F(BatchTest, MeasureShowsOneWindowForTheRowsToScanAndCancelStopsThere)
{
    const std::vector<QString> paths = AddEdited(4);
    Select({1});
    Commands().OnWaveMeasure();
    ASSERT_TRUE(Clip(1)->Loudness().valid);
    prompts->progressTexts.clear();
    prompts->progressWindows = 0;

    Select({0, 1, 2, 3});
    Commands().OnWaveMeasure();
    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressTexts,
              (std::vector<std::string>{Numbered(1, 3, paths[0]), Numbered(2, 3, paths[2]),
                                        Numbered(3, 3, paths[3])}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Clip(i)->Loudness().valid) << i;

    for (int i : {0, 2, 3})
        Clip(i)->SetLoudness({});
    prompts->progressTexts.clear();
    prompts->cancelInText = 2;
    Commands().OnWaveMeasure();
    EXPECT_TRUE(Clip(0)->Loudness().valid);
    EXPECT_FALSE(Clip(2)->Loudness().valid);
    EXPECT_FALSE(Clip(3)->Loudness().valid);
    EXPECT_EQ(prompts->progressTexts.size(), 2u);
}

} // namespace kadrune::test

namespace kadrune::test {
namespace {

// The bar of a Save covers the batch: each Begin gets the batch's bytes, and
// file i's steps stay in its share, which starts at the bytes of the files
// before it (sizes from the file system, not from the program).
TEST_F(BatchTest, SaveProgressCoversTheBatchWeightedByFileSizes)
{
    const size_t sizes[] = {8000, 40000, 100000};
    std::vector<QString> paths;
    std::vector<uint64_t> starts{0};
    for (size_t i = 0; i < 3; ++i) {
        paths.push_back(AddWav("w" + std::to_string(i) + ".wav", 1, 8000, 8, sizes[i], uint32_t(i + 1)));
        Clip(int(i))->SetLevel(500);
        starts.push_back(starts.back() + std::filesystem::file_size(paths.back().toStdString()));
    }
    // Which file's Begin came last when each step came.
    std::vector<size_t> stepFile;
    prompts->onStep = [&](uint64_t) { stepFile.push_back(prompts->progressTexts.size() - 1); };
    Select({0, 1, 2});
    Commands().OnFileSave();

    ASSERT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(prompts->progressTotals, std::vector<uint64_t>(3, starts.back()));
    ASSERT_EQ(stepFile.size(), prompts->progressSteps.size());
    ASSERT_FALSE(prompts->progressSteps.empty());
    uint64_t last = 0;
    for (size_t k = 0; k < stepFile.size(); ++k) {
        const uint64_t at = prompts->progressSteps[k];
        const size_t f = stepFile[k];
        EXPECT_GE(at, starts[f]) << k;
        EXPECT_LE(at, starts[f + 1]) << k;
        EXPECT_GE(at, last) << k;
        last = at;
    }
    // The last file's steps reach past the first two files' shares.
    EXPECT_GT(last, starts[2]);
}

// A batch of more files than one flush group: the rows of a group leave
// as soon as the group is durable, and no row ever shows the level a saved
// file is reset to.
TEST_F(BatchTest, SavedRowsLeaveOnceDurableAndNeverShowTheDefaults)
{
    const int n = 70;
    AddEdited(n);
    view->selectAll();
    int fewest = n;
    int wrongLevels = 0;
    prompts->onStep = [&](uint64_t) {
        fewest = std::min(fewest, view->GetItemCount());
        for (int r = 0; r < view->GetItemCount(); ++r)
            wrongLevels += view->GetItemText(r, kColLevel) != Q("500");
    };
    Commands().OnFileSave();

    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(wrongLevels, 0);
    // Some rows had left while later files were still being saved.
    EXPECT_LT(fewest, n);
}

} // namespace
} // namespace kadrune::test
