// SPDX-License-Identifier: MIT
// Normalize, Volume Control and Skip Wave on the selected rows.
#include <QApplication>
#include <QSlider>
#include <QTimer>

#include "ViewFixture.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/VolumeDlg.h"

namespace kadrune::test {
namespace {

using CommandsTest = ViewTest;

struct Seen {
    int32_t level, feedIn, feedOut;
    bool operator==(const Seen&) const = default;
};

TEST_F(CommandsTest, VolumeRunsOncePerSelectedRowWithThatRowsValues)
{
    AddWav("a.wav");
    AddWav("b.wav");
    AddWav("c.wav");
    Clip(0)->SetLevel(700);
    Clip(2)->SetFeedIn(4);
    Clip(2)->SetFeedOut(10);
    std::vector<Seen> seen;
    prompts->onVolume = [&](CVolumeDlg& dlg) {
        seen.push_back({dlg.m_nLevel, dlg.m_nFeedIn, dlg.m_nFeedOut});
        dlg.m_nLevel = 1500;
        dlg.m_nFeedIn = 3;
        dlg.m_nFeedOut = 0;
        return int(QDialog::Accepted);
    };
    Select({0, 2});
    Commands().OnWaveVolume();
    EXPECT_EQ(seen, (std::vector<Seen>{{700, 0, 0}, {1000, 4, 10}}));
    for (int row : {0, 2}) {
        EXPECT_EQ(Clip(row)->Level(), 1500);
        EXPECT_EQ(Clip(row)->FeedIn(), 3);
        EXPECT_EQ(Clip(row)->FeedOut(), 0);
        EXPECT_EQ(view->GetItemText(row, 6), QStringLiteral("1500"));
        EXPECT_EQ(view->GetItemText(row, 7), QStringLiteral("3"));
        EXPECT_EQ(view->GetItemText(row, 8), QString()); // a zero fade: empty
    }
    // The unselected row is untouched, its new-row texts included.
    EXPECT_EQ(Clip(1)->Level(), 1000);
    EXPECT_EQ(view->GetItemText(1, 7), QStringLiteral("0"));
}

TEST_F(CommandsTest, CancelledVolumeKeepsTheClipAndEmptiesZeroFades)
{
    AddWav("a.wav");
    Clip(0)->SetLevel(1234);
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 1;
        dlg.m_nFeedIn = 9;
        return int(QDialog::Rejected);
    };
    Select({0});
    Commands().OnWaveVolume();
    EXPECT_EQ(Clip(0)->Level(), 1234);
    EXPECT_EQ(Clip(0)->FeedIn(), 0);
    EXPECT_EQ(view->GetItemText(0, 6), QStringLiteral("1234"));
    EXPECT_EQ(view->GetItemText(0, 7), QString());
    EXPECT_EQ(view->GetItemText(0, 8), QString());
}

TEST_F(CommandsTest, TheRealVolumeDialogAcceptsAndCancels)
{
    AddWav("a.wav");
    Clip(0)->SetFeedIn(2);
    Select({0});
    const struct {
        bool ok;
        int32_t feedIn;
        const char* cell;
    } cases[] = {{true, 7, "7"}, {false, 2, "2"}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [&]() {
            auto* dlg = qobject_cast<CVolumeDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->FadeIn()->setValue(7);
            if (c.ok)
                dlg->accept();
            else
                dlg->reject();
        });
        Clip(0)->SetFeedIn(2);
        Commands().OnWaveVolume();
        EXPECT_EQ(Clip(0)->FeedIn(), c.feedIn);
        EXPECT_EQ(view->GetItemText(0, 7), QString::fromLatin1(c.cell));
        EXPECT_EQ(Clip(0)->Level(), 1000);
    }
}

TEST_F(CommandsTest, SkipRestoresTheTrimsUnlessAccepted)
{
    AddWav("a.wav", 1, 8000, 8, 8000 * 10); // 8000 bytes a second
    AddWav("b.wav", 1, 8000, 8, 8000 * 10);
    Clip(0)->SetSkipIn(8000);
    Clip(0)->SetSkipOut(16000);
    const struct {
        int result;
        uint32_t setIn, setOut;
        uint32_t wantIn, wantOut;
        const char* cellIn;
        const char* cellOut;
    } cases[] = {
        {QDialog::Rejected, 40000, 24000, 8000, 16000, "1", "2"},
        {QDialog::Accepted, 4000, 8000, 4000, 8000, "0", "1"},
        {QDialog::Accepted, 8000 * 3 + 7999, 0, 8000 * 3 + 7999, 0, "3", "0"},
    };
    for (const auto& c : cases) {
        std::vector<CWaveFile*> shown;
        prompts->onSkip = [&](CSkipWaveDlg& dlg) {
            shown.push_back(dlg.m_pWave);
            dlg.m_pWave->SetSkipIn(c.setIn);
            dlg.m_pWave->SetSkipOut(c.setOut);
            return c.result;
        };
        Select({0});
        Commands().OnWaveSkip();
        EXPECT_EQ(shown, (std::vector<CWaveFile*>{Clip(0)}));
        EXPECT_EQ(Clip(0)->SkipIn(), c.wantIn);
        EXPECT_EQ(Clip(0)->SkipOut(), c.wantOut);
        EXPECT_EQ(view->GetItemText(0, 9), QString::fromLatin1(c.cellIn));
        EXPECT_EQ(view->GetItemText(0, 10), QString::fromLatin1(c.cellOut));
    }
    EXPECT_EQ(Clip(1)->SkipIn(), 0u);
}

TEST_F(CommandsTest, NormalizeRewritesTheLevelOfEachSelectedRow)
{
    // Quiet 16-bit signals with peaks of 8192, 16384 and 32767.
    const int16_t peaks[] = {8192, 16384, 32767};
    for (int i = 0; i < 3; ++i) {
        std::vector<int16_t> samples(4000, 0);
        samples[1000] = peaks[i];
        auto path = dir / ("n" + std::to_string(i) + ".wav");
        WavBuilder::Pcm(1, 8000, 16, Samples16(samples)).Write(path);
        Commands().AddWave(QString::fromStdString(path.string()));
    }
    AddWav("left.wav");
    Select({0, 1, 2});
    Commands().OnWaveNormalize();
    EXPECT_EQ(prompts->progressTexts.size(), 3u);
    // Full scale over the peak, in thousandths, truncated: 32768000 / peak.
    const int32_t levels[] = {4000, 2000, 1000};
    const char* cells[] = {"4000", "2000", "1000"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Clip(r)->Level(), levels[r]);
        EXPECT_EQ(view->GetItemText(r, 6), QString::fromLatin1(cells[r]));
    }
    EXPECT_EQ(Clip(3)->Level(), 1000);
    EXPECT_EQ(view->GetItemText(3, 6), QStringLiteral("1000"));
    EXPECT_EQ(prompts->progressTexts[0], "1 / 3  " + Clip(0)->Path());
}

TEST_F(CommandsTest, NormalizeWithTheRealProgressWindow)
{
    std::vector<int16_t> samples(40000, 0);
    samples[30000] = 16384;
    auto path = dir / "real.wav";
    WavBuilder::Pcm(1, 8000, 16, Samples16(samples)).Write(path);
    Commands().AddWave(QString::fromStdString(path.string()));
    prompts->realProgress = true;
    Select({0});
    Commands().OnWaveNormalize();
    EXPECT_EQ(Clip(0)->Level(), 2000);
    EXPECT_EQ(view->GetItemText(0, 6), QStringLiteral("2000"));
    // The progress window went with its job.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kadrune::test
