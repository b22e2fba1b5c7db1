// SPDX-License-Identifier: MIT
// Convert Format in the window: the real dialog (its values remembered, its
// fields named), the target set on the selected rows as a pending edit, the
// rows' cells and tips showing the change, a file without a matrix named in
// one box, one undo step, and the session carrying it.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "ViewFixture.h"
#include "dialogs/ConvertDlg.h"
#include "res/Texts.h"
#include "view/SessionList.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

class ConvertViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
    }

    // Runs the real dialog: picks the items holding these values, then OK or Cancel.
    void Answer(int rate, TargetCoding coding, int channels, DitherMode dither, bool ok)
    {
        prompts->onConvert = [=](CConvertDlg& dlg) {
            QTimer::singleShot(0, &dlg, [=, &dlg] {
                dlg.Rate()->setCurrentIndex(dlg.Rate()->findData(rate));
                dlg.Bits()->setCurrentIndex(dlg.Bits()->findData(int(coding)));
                dlg.Channels()->setCurrentIndex(dlg.Channels()->findData(channels));
                dlg.Dither()->setCurrentIndex(dlg.Dither()->findData(int(dither)));
                (ok ? dlg.OkButton() : dlg.CancelButton())->click();
            });
            return dlg.exec();
        };
    }

    QTemporaryDir settingsDir;
};

TEST_F(ConvertViewTest, SetsTheSelectedRowsAndShowsTheChange)
{
    AddWav("a.wav", 2, 48000, 16, 48000 * 4);
    AddWav("b.wav", 1, 8000, 8, 8000);
    const QString three = AddWav("c.wav", 3, 8000, 8, 3 * 800);
    Answer(44100, TargetCoding::Int24, 1, DitherMode::Shaped, true);
    Select({0, 1, 2});
    Commands().OnWaveConvert();
    EXPECT_EQ(prompts->convertRuns, 1);

    const TargetFormat a{44100, TargetCoding::Int24, 0, DitherMode::Shaped};
    EXPECT_EQ(Clip(0)->Target(), (TargetFormat{44100, TargetCoding::Int24, 1, DitherMode::Shaped}));
    // Mono stays mono: only what differs from the source is an edit.
    EXPECT_EQ(Clip(1)->Target(), a);
    // Three channels have no matrix to one: named, and left as they were.
    EXPECT_FALSE(Clip(2)->Target().Any());
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].startsWith(Q(texts::kConvertRefused)));
    EXPECT_TRUE(prompts->messages[0].contains(three));
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("no channel matrix")));

    // The cells say source→target; the tip what will be done.
    EXPECT_EQ(view->Model().Text(0, kColFreq), QStringLiteral("48KHz\u219244KHz"));
    EXPECT_EQ(view->Model().Text(0, kColBits), QStringLiteral("16\u219224"));
    EXPECT_EQ(view->Model().Text(0, kColChannel), QStringLiteral("2\u21921"));
    EXPECT_EQ(view->Model().Text(1, kColChannel), QStringLiteral("1"));
    EXPECT_EQ(view->Model().ToolTip(0, kColFreq),
              Q(texts::kConvertTip).arg(QStringLiteral("48000 Hz \u2192 44100 Hz, 16 \u2192 24 bits (shaped TPDF dither), "
                                                       "2 \u2192 1 channels ((L+R)/2)")));
    EXPECT_EQ(view->Model().Text(2, kColFreq), QStringLiteral("8KHz"));

    // One undo step takes it all back.
    ASSERT_TRUE(Commands().OnUpdateEditUndo());
    Commands().OnEditUndo();
    EXPECT_FALSE(Clip(0)->Target().Any());
    EXPECT_FALSE(Clip(1)->Target().Any());
    EXPECT_EQ(view->Model().Text(0, kColFreq), QStringLiteral("48KHz"));
    Commands().OnEditRedo();
    EXPECT_EQ(Clip(0)->Target().rate, 44100u);

    // The session keeps it, and gives it back to a clip of that file.
    CIdentityCache cache;
    const session::Session s = SessionOfRows(RowsOfList(view->Model()), cache);
    ASSERT_EQ(s.files.size(), 3u);
    EXPECT_EQ(s.files[0].edits.target, Clip(0)->Target());
    EXPECT_EQ(ClipEditsOf(s.files[0].edits, Clip(0)->Format()).target, Clip(0)->Target());

    // The values are remembered for the next time.
    CConvertDlg again(nullptr);
    again.LoadSettings();
    EXPECT_EQ(again.m_target, (TargetFormat{44100, TargetCoding::Int24, 1, DitherMode::Shaped}));
    // Each field has a name without its mnemonic.
    EXPECT_FALSE(again.Rate()->accessibleName().isEmpty());
    EXPECT_FALSE(again.Rate()->accessibleName().contains(QLatin1Char('&')));
    EXPECT_FALSE(again.Dither()->accessibleName().contains(QLatin1Char('(')));
}

TEST_F(ConvertViewTest, CancelAndAsTheSource)
{
    AddWav("a.wav", 2, 48000, 16, 48000 * 4);
    Answer(44100, TargetCoding::Int8, 1, DitherMode::Tpdf, false);
    Select({0});
    Commands().OnWaveConvert();
    EXPECT_EQ(prompts->convertRuns, 1);
    EXPECT_FALSE(Clip(0)->Target().Any());
    EXPECT_TRUE(prompts->messages.empty());
    CConvertDlg fresh(nullptr);
    fresh.LoadSettings();
    EXPECT_EQ(fresh.m_target, TargetFormat{});

    // "As the source" everywhere clears a conversion.
    ASSERT_TRUE(Clip(0)->SetTarget({22050, TargetCoding::Keep, 0}));
    Answer(0, TargetCoding::Keep, 0, DitherMode::Tpdf, true);
    Commands().OnWaveConvert();
    EXPECT_FALSE(Clip(0)->Target().Any());
    EXPECT_FALSE(Clip(0)->HasEdits());
}

} // namespace
} // namespace kadrune::test
