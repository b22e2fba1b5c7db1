// SPDX-License-Identifier: MIT
// Volume Control and Skip Wave over several rows: each dialog names its
// file and its place in the series, Cancel-the-rest ends the series, and a
// file changed since it was listed is refused before its dialog opens.
#include <filesystem>
#include <fstream>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ViewFixture.h"
#include "dialogs/Series.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

using SeriesTest = ViewTest;

TEST_F(SeriesTest, EachDialogNamesItsFileAndCancelRestEndsTheSeries)
{
    for (const char* name : {"take01.wav", "take02.wav", "take03.wav"})
        AddWav(name);
    Commands().ClearHistory();
    Select({0, 1, 2});
    const QString caption = texts::Tr(texts::kVolumeCaption);
    QStringList titles;
    int run = 0;
    prompts->onVolume = [&](CVolumeDlg& dlg) {
        titles << dlg.windowTitle();
        if (run++ == 0) {
            dlg.m_nLevel = 700;
            return int(QDialog::Accepted);
        }
        dlg.m_nLevel = 300; // not taken: the rest is cancelled with this row
        return kCancelRest;
    };
    Commands().OnWaveVolume();
    EXPECT_EQ(titles, (QStringList{caption + QStringLiteral(" — take01.wav (1/3)"),
                                   caption + QStringLiteral(" — take02.wav (2/3)")}));
    EXPECT_EQ(Clip(0)->Level(), 700);
    EXPECT_EQ(Clip(1)->Level(), 1000);
    EXPECT_EQ(Clip(2)->Level(), 1000);
    // The series was one step.
    Commands().OnEditUndo();
    EXPECT_EQ(Clip(0)->Level(), 1000);
    EXPECT_FALSE(Commands().OnUpdateEditUndo());

    // Skip Wave the same; one row names its file without a count.
    const QString skip = texts::Tr(texts::kSkipCaption);
    titles.clear();
    prompts->onSkip = [&](CSkipWaveDlg& dlg) {
        titles << dlg.windowTitle();
        dlg.m_pWave->SetSkipIn(100); // put back: the rest is cancelled with this row
        return kCancelRest;
    };
    Select({0, 1, 2}); // the undo selected what it touched
    Commands().OnWaveSkip();
    EXPECT_EQ(titles, QStringList{skip + QStringLiteral(" — take01.wav (1/3)")});
    EXPECT_EQ(Clip(0)->SkipIn(), 0u);
    Select({2});
    Commands().OnWaveSkip();
    EXPECT_EQ(titles.back(), skip + QStringLiteral(" — take03.wav"));
}

TEST_F(SeriesTest, AChangedFileIsRefusedBeforeItsDialogOpens)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        const int& runs;
    };
    const Case cases[] = {
        {"volume", [this] { Commands().OnWaveVolume(); }, prompts->volumeRuns},
        {"skip wave", [this] { Commands().OnWaveSkip(); }, prompts->skipRuns},
    };
    prompts->onVolume = [](CVolumeDlg&) { return int(QDialog::Accepted); };
    prompts->onSkip = [](CSkipWaveDlg&) { return int(QDialog::Accepted); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->Model().Reset({});
        view->OnInitialUpdate();
        prompts->messages.clear();
        const QString a = AddWav(std::string("a-") + c.name + ".wav");
        const QString b = AddWav(std::string("b-") + c.name + ".wav");
        // b grows after it was listed.
        std::ofstream(b.toStdString(), std::ios::app) << "more";
        Select({0, 1});
        const int before = c.runs;
        c.run();
        EXPECT_EQ(c.runs, before + 1) << "only a's dialog opens";
        ASSERT_EQ(prompts->messages.size(), 1u);
        const QString& box = prompts->messages.front();
        EXPECT_TRUE(box.startsWith(texts::Tr(texts::kDialogRefused))) << box.toStdString();
        EXPECT_TRUE(box.contains(b)) << box.toStdString();
        EXPECT_FALSE(box.contains(a)) << box.toStdString();
    }
}

// The real dialog: a series shows the button, Shift+Escape and the button
// end it, Escape cancels the row alone; one row shows no such button.
TEST_F(SeriesTest, ShiftEscapeAndTheButtonCancelTheRest)
{
    CVolumeDlg dlg(nullptr);
    EXPECT_EQ(ShowSeries(dlg, QStringLiteral("Volume Control"), QStringLiteral("a.wav"), 0, 1),
              nullptr);
    QPushButton* rest = ShowSeries(dlg, QStringLiteral("Volume Control"), QStringLiteral("a.wav"), 1, 3);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Volume Control — a.wav (2/3)"));
    const struct {
        const char* name;
        std::function<void()> press;
        int result;
    } cases[] = {
        {"shift+escape", [&] { QTest::keyClick(&dlg, Qt::Key_Escape, Qt::ShiftModifier); }, kCancelRest},
        {"button", [&] { QTest::mouseClick(rest, Qt::LeftButton); }, kCancelRest},
        {"escape", [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTimer::singleShot(0, [&] {
            if (QTest::qWaitForWindowExposed(&dlg))
                c.press();
            if (dlg.isVisible())
                dlg.done(99);
        });
        EXPECT_EQ(dlg.exec(), c.result);
    }
    EXPECT_TRUE(rest->isVisible() || !dlg.isVisible());
    ShowSeries(dlg, QStringLiteral("Volume Control"), QStringLiteral("a.wav"), 0, 1);
    EXPECT_TRUE(rest->isHidden());
}

} // namespace
} // namespace kadrune::test
