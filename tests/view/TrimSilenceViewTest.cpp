// SPDX-License-Identifier: MIT
// Trim Silence in the window: the real dialog (its values remembered), one
// progress window over the selected rows, the trims set as pending edits,
// the all-silent files named in one box, and Cancel in the dialog and in the
// progress window.
#include <set>

#include <QAbstractItemModel>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ViewFixture.h"
#include "dialogs/TrimSilenceDlg.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

class TrimSilenceViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
    }

    // 16-bit mono at 8 kHz: `before` silent frames, `loud` frames of a
    // square wave at -20 dBFS, `after` silent frames.
    QString AddBurst(const std::string& name, size_t before, size_t loud, size_t after)
    {
        std::vector<int16_t> s(before + loud + after, 0);
        for (size_t i = before; i < before + loud; ++i)
            s[i] = i % 2 ? -3276 : 3276;
        const auto path = dir / name;
        WavBuilder::Pcm(1, 8000, 16, Samples16(s)).Write(path);
        const QString q = QString::fromStdString(path.string());
        view->Commands().AddWaves(QStringList{q});
        return q;
    }

    // Runs the real dialog: sets its controls, then presses OK or Cancel.
    void Answer(double db, double margin, TrimEnds ends, bool ok)
    {
        prompts->onTrimSilence = [=](CTrimSilenceDlg& dlg) {
            QTimer::singleShot(0, &dlg, [=, &dlg] {
                dlg.Threshold()->setValue(db);
                dlg.Margin()->setValue(margin);
                dlg.Ends(ends)->setChecked(true);
                (ok ? dlg.OkButton() : dlg.CancelButton())->click();
            });
            return dlg.exec();
        };
    }

    QTemporaryDir settingsDir;
};

TEST_F(TrimSilenceViewTest, TrimsEveryRowUnderOneWindowAndNamesTheSilentOnes)
{
    AddBurst("a.wav", 1000, 500, 2000);
    const QString silent = AddBurst("b.wav", 3000, 0, 0);
    AddBurst("c.wav", 0, 100, 3000);
    ASSERT_EQ(view->Model().Count(), 3);
    Answer(-40, 0.05, TrimEnds::Both, true);
    std::set<int> changedRows;
    QObject::connect(&view->Model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         for (int r = a.row(); r <= b.row(); ++r)
                             changedRows.insert(r);
                     });
    Select({0, 1, 2});
    Commands().OnWaveTrimSilence();

    EXPECT_EQ(prompts->trimSilenceRuns, 1);
    EXPECT_EQ(prompts->progressWindows, 1);
    EXPECT_EQ(prompts->progressEnds, 1);
    EXPECT_EQ(prompts->progressTexts.size(), 3u);
    // 0.05 s at 8 kHz is 400 frames of 2 bytes.
    EXPECT_EQ(Clip(0)->SkipIn(), (1000u - 400u) * 2);
    EXPECT_EQ(Clip(0)->SkipOut(), (2000u - 400u) * 2);
    EXPECT_EQ(Clip(1)->SkipIn(), 0u);
    EXPECT_EQ(Clip(1)->SkipOut(), 0u);
    EXPECT_EQ(Clip(2)->SkipIn(), 0u);
    EXPECT_EQ(Clip(2)->SkipOut(), (3000u - 400u) * 2);
    // The trimmed rows are repainted; the silent one is not touched.
    EXPECT_EQ(changedRows, (std::set<int>{0, 2}));
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith(Q(texts::kTrimAllSilent)));
    EXPECT_TRUE(prompts->messages[0].contains(silent));

    // The values are remembered for the next time.
    CTrimSilenceDlg again(nullptr);
    again.LoadSettings();
    EXPECT_DOUBLE_EQ(again.m_options.thresholdDb, -40);
    EXPECT_DOUBLE_EQ(again.m_options.marginSeconds, 0.05);
    EXPECT_EQ(again.m_options.ends, TrimEnds::Both);
}

TEST_F(TrimSilenceViewTest, DefaultsAndOneEnd)
{
    CTrimSilenceDlg fresh(nullptr);
    fresh.LoadSettings();
    EXPECT_DOUBLE_EQ(fresh.m_options.thresholdDb, -50);
    EXPECT_DOUBLE_EQ(fresh.m_options.marginSeconds, 0.10);
    EXPECT_EQ(fresh.m_options.ends, TrimEnds::Both);

    AddBurst("a.wav", 1000, 500, 2000);
    Answer(-50, 0, TrimEnds::End, true);
    Select({0});
    Commands().OnWaveTrimSilence();
    EXPECT_EQ(Clip(0)->SkipIn(), 0u);
    EXPECT_EQ(Clip(0)->SkipOut(), 2000u * 2);
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(TrimSilenceViewTest, CancelInTheDialogChangesNothing)
{
    AddBurst("a.wav", 1000, 500, 2000);
    Answer(-30, 0.5, TrimEnds::Start, false);
    Select({0});
    Commands().OnWaveTrimSilence();
    EXPECT_EQ(prompts->trimSilenceRuns, 1);
    EXPECT_EQ(prompts->progressWindows, 0);
    EXPECT_EQ(Clip(0)->SkipIn(), 0u);
    EXPECT_EQ(Clip(0)->SkipOut(), 0u);
    // Nothing is remembered from a cancelled dialog.
    CTrimSilenceDlg again(nullptr);
    again.LoadSettings();
    EXPECT_DOUBLE_EQ(again.m_options.thresholdDb, -50);
}

TEST_F(TrimSilenceViewTest, CancelInTheProgressWindowLeavesThatRowAndTheLaterOnes)
{
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        AddBurst(name, 1000, 500, 2000);
    Answer(-50, 0, TrimEnds::Both, true);
    prompts->cancelInText = 2;
    Select({0, 1, 2});
    Commands().OnWaveTrimSilence();
    EXPECT_EQ(prompts->progressTexts.size(), 2u);
    EXPECT_EQ(Clip(0)->SkipIn(), 1000u * 2);
    for (int r : {1, 2}) {
        EXPECT_EQ(Clip(r)->SkipIn(), 0u) << r;
        EXPECT_EQ(Clip(r)->SkipOut(), 0u) << r;
    }
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(TrimSilenceViewTest, ThePopupRunsTheCommandOnTheRow)
{
    AddBurst("a.wav", 1000, 500, 2000);
    AddBurst("b.wav", 1000, 500, 2000);
    Answer(-50, 0, TrimEnds::Both, true);
    prompts->onPopup = [&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == Q("無音部分のﾄﾘﾑ"))
                return a;
        return nullptr;
    };
    const QRect cell = view->visualRect(view->Model().index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(prompts->trimSilenceRuns, 1);
    EXPECT_EQ(Clip(1)->SkipIn(), 1000u * 2);
    EXPECT_EQ(Clip(0)->SkipIn(), 0u);
}

} // namespace
} // namespace kadrune::test
