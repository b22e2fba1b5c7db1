// SPDX-License-Identifier: MIT
// Play and Stop and their enabling, through the player's states, on a
// scripted output device.
#include <QSignalSpy>
#include <QTest>

#include "ViewFixture.h"
#include "platform/EventLoop.h"
#include "platform/ScriptedWaveOut.h"

namespace kadrune::test {
namespace {

constexpr size_t kLong = 8 * 16384 + 50000; // outlives the eight first buffers
constexpr size_t kShort = 50000;            // fits into them

class PlayStopTest : public ViewTest {
protected:
    void SetUp() override
    {
        SetWaveOutDriver(&driver);
        ViewTest::SetUp();
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        DefaultQueueLoop().Drain();
        SetWaveOutDriver(nullptr);
    }
    void ExpectEnabled(bool play, bool stop)
    {
        EXPECT_EQ(Commands().OnUpdateWavePlay(), play);
        EXPECT_EQ(Commands().OnUpdateWaveStop(), stop);
    }
    void DoubleClickRow(int row)
    {
        QRect rect = view->visualRect(view->model()->index(row, 1));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    CScriptedWaveOutDriver driver;
};

TEST_F(PlayStopTest, EnablingFollowsThePlayer)
{
    ExpectEnabled(false, false); // no rows
    AddWav("long.wav", 1, 8000, 8, kLong);
    AddWav("short.wav", 1, 8000, 8, kShort);
    AddWav("third.wav", 1, 8000, 8, kShort);
    ExpectEnabled(true, false);

    // Rows but none selected: enabled, and does nothing.
    Select({});
    Commands().OnWavePlay();
    EXPECT_EQ(Commands().Playing(), nullptr);
    EXPECT_EQ(driver.opens, 0);

    // Only the first selected row plays.
    Select({0, 2});
    Commands().OnWavePlay();
    EXPECT_EQ(Commands().Playing(), Clip(0));
    EXPECT_EQ(driver.opens, 1);
    ExpectEnabled(false, true);

    // The long region plays out by itself: finished, Play free again, and the
    // view says so once, without any command, when the last buffer is back.
    QSignalSpy changed(view.get(), &CKadruneView::commandStateChanged);
    while (driver.FinishNext()) {
        EXPECT_EQ(changed.count(), 0);
        DefaultQueueLoop().Drain();
    }
    EXPECT_FALSE(Clip(0)->IsPlaying());
    ExpectEnabled(true, false);
    EXPECT_EQ(changed.count(), 1);

    // A double-click plays its row even now.
    DoubleClickRow(1);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(Commands().Playing(), Clip(1));
    EXPECT_EQ(driver.opens, 2);
    EXPECT_EQ(driver.closes, 1); // the finished clip was stopped first
    ExpectEnabled(false, true);

    // A short region that played out keeps its buffers: Stop stays enabled,
    // and nothing is said.
    changed.clear();
    driver.PlayAll(DefaultQueueLoop());
    ExpectEnabled(false, true);
    EXPECT_EQ(changed.count(), 0);

    Commands().OnWaveStop();
    EXPECT_EQ(Commands().Playing(), nullptr);
    EXPECT_EQ(driver.closes, 2);
    ExpectEnabled(true, false);
    EXPECT_EQ(driver.misuses, 0);
}

TEST_F(PlayStopTest, PlayingAnotherRowStopsTheFirst)
{
    AddWav("a.wav", 1, 8000, 8, kLong);
    AddWav("b.wav", 1, 8000, 8, kLong);
    DoubleClickRow(0);
    ASSERT_EQ(Commands().Playing(), Clip(0));
    DoubleClickRow(1);
    EXPECT_EQ(Commands().Playing(), Clip(1));
    EXPECT_FALSE(Clip(0)->IsPlaying());
    EXPECT_EQ(nullptr, Clip(0)->Player());
    EXPECT_TRUE(Clip(1)->IsPlaying());
    ExpectEnabled(false, true);
}

TEST_F(PlayStopTest, AFailedPlayIsFinishedAtOnce)
{
    AddWav("a.wav", 1, 8000, 8, kShort);
    driver.refuseOpen = true;
    driver.openError = "device unplugged";
    Select({0});
    Commands().OnWavePlay();
    // Nothing plays, Play stays usable, and the device's reason is shown.
    EXPECT_EQ(Commands().Playing(), nullptr);
    ExpectEnabled(true, false);
    EXPECT_EQ(prompts->messages,
              (std::vector<QString>{QString::fromUtf8("曲を演奏できませんでした\n") +
                                    QString::fromStdString((dir / "a.wav").string()) +
                                    QStringLiteral(": device unplugged")}));
    driver.refuseOpen = false;
    Commands().OnWavePlay();
    EXPECT_EQ(Commands().Playing(), Clip(0));
    ExpectEnabled(false, true);
}

TEST_F(PlayStopTest, SavingThePlayingClipLeavesPlayUsable)
{
    AddWav("a.wav", 1, 8000, 8, kLong);
    AddWav("b.wav", 1, 8000, 8, kLong);
    Select({0});
    Commands().OnWavePlay();
    CWaveFile* playing = Commands().Playing();
    ASSERT_NE(playing, nullptr);
    Commands().OnFileSave(); // no edits: the row simply leaves
    EXPECT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(Commands().Playing(), nullptr);
    EXPECT_EQ(driver.closes, driver.opens);
    ExpectEnabled(true, false);
    Select({0});
    Commands().OnWavePlay();
    EXPECT_EQ(Commands().Playing(), Clip(0));
}

TEST_F(PlayStopTest, TheViewStopsItsClipWhenItGoes)
{
    AddWav("a.wav", 1, 8000, 8, kLong);
    Select({0});
    Commands().OnWavePlay();
    ASSERT_EQ(driver.opens, 1);
    view.reset();
    EXPECT_EQ(driver.closes, 1);
    EXPECT_EQ(driver.misuses, 0);
}

// Delete of the row that plays stops it and lets the device go; Undo brings
// the row back, not the playback, and Play plays it again from its start.
TEST_F(PlayStopTest, DeleteDuringPlayStopsItAndUndoBringsTheRowBackSilent)
{
    AddWav("long.wav", 1, 8000, 8, kLong);
    AddWav("other.wav", 1, 8000, 8, kShort);
    Select({0});
    Commands().OnWavePlay();
    CWaveFile* playing = Clip(0);
    ASSERT_EQ(Commands().Playing(), playing);
    Commands().OnEditDelete();
    EXPECT_EQ(Commands().Playing(), nullptr);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(driver.closes, 1);
    DefaultQueueLoop().Drain();
    ExpectEnabled(true, false);

    Commands().OnEditUndo();
    ASSERT_EQ(view->Model().Count(), 2);
    EXPECT_EQ(Clip(0), playing);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(driver.opens, 1);
    Commands().OnWavePlay(); // the restored row is the one selected
    EXPECT_EQ(Commands().Playing(), playing);
    EXPECT_EQ(driver.opens, 2);
    EXPECT_EQ(driver.misuses, 0);
}

} // namespace
} // namespace kadrune::test
