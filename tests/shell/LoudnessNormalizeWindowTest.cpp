// SPDX-License-Identifier: MIT
// Loudness Normalize from its dialog: the target reached when measured again
// from the saved files, the ceiling, album mode, the remembered values, and
// Cancel in the dialog and in the progress window.
#include "LoudnessFixture.h"
#include "jobs/LoudnessReference.h"
#include "jobs/LoudnessSignals.h"

namespace kadrune::test {
namespace {

TEST_F(LoudnessWindowTest, NormalizeToMinus16ThenMeasureAgainUnlessTheCeilingWon)
{
    // A sine at -23 dBFS reaches the target. One at -30 dBFS with a lone
    // sample at -2 dBFS cannot: +14 dB would put that sample far over the
    // -1 dBTP ceiling, so the ceiling sets its level.
    const QString a = Sine("speech.wav", 2, 48000, 4, FromDbfs(-23));
    const QString b = Sine("clicky.wav", 2, 48000, 4, FromDbfs(-30), 48000 * 2 + 3,
                           int16_t(std::lround(FromDbfs(-2))));
    Start({a, b});
    Focus();
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    const double clickyBefore = Number(1, kLoud);
    Normalize(1, false);
    EXPECT_TRUE(View()->prompts.messages.empty());
    // Hand-derived: 10^((-16 - -23) / 20) = 2.2387.
    EXPECT_NEAR(Clip(0)->Level(), 2239, 3);
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("目標 -16.0 LUFS で決定"))) << Tip(0, kLoud).toStdString();
    EXPECT_EQ(Text(0, kLoud), Q("-16.0"));
    // The ceiling's level is at most 10^((-1 - -2) / 20) = 1.122.
    EXPECT_LE(Clip(1)->Level(), 1122);
    EXPECT_GT(Clip(1)->Level(), 1000);
    EXPECT_TRUE(Tip(1, kPeak).contains(Q("ﾄｩﾙｰ ﾋﾟｰｸ上限 -1.0 dBTP で決定")))
        << Tip(1, kPeak).toStdString();
    EXPECT_EQ(Text(1, kClip), QString());
    const int32_t level1 = Clip(1)->Level();

    // Saved with the levels, listed again and measured from the files.
    Key(QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_EQ(View()->GetItemCount(), 0);
    View()->prompts.openResults.push_back({a, b});
    Key(QKeySequence(Qt::CTRL | Qt::Key_O));
    ASSERT_EQ(View()->GetItemCount(), 2);
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_NEAR(Number(0, kLoud), -16.0, 0.1);
    EXPECT_LT(Number(1, kLoud), -16.0);
    EXPECT_LE(Number(1, kPeak), -1.0);
    // The level is a pure gain: what the file read before, plus the level in
    // dB (the 0.05 is the cell's rounding of the figure before).
    EXPECT_NEAR(Number(1, kLoud), clickyBefore + Db(level1 / 1000.0), 0.15);
    EXPECT_EQ(Tip(0, kLoud).count(QLatin1Char('\n')), 1); // no note on a fresh row
}

// The window's level is checked on the row as it will be written: a file
// whose quiet half sits under the -70 LUFS gate until the gain lifts it, and
// one with fades. Saved, each measures the target by libebur128.
TEST_F(LoudnessWindowTest, LevelCheckedOnTheRowAsWritten)
{
    WriteSignal(dir / "quiet.wav", Tone(2, 48000, 1000, {{10, {-63}}, {10, {-71}}}), 24);
    WriteSignal(dir / "faded.wav", Noise(2, 48000, 12, 0.05, 0.5, 7), 16);
    const QString quiet = QString::fromStdString((dir / "quiet.wav").string());
    const QString faded = QString::fromStdString((dir / "faded.wav").string());
    Start({quiet, faded});
    for (int r = 0; r < 2; ++r)
        if (Clip(r)->Path() == faded.toStdString()) {
            Clip(r)->SetFeedIn(3);
            Clip(r)->SetFeedOut(4);
        }
    Focus();
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Normalize(1, false);
    EXPECT_TRUE(View()->prompts.messages.empty());
    Key(QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_EQ(View()->GetItemCount(), 0);
    for (const char* name : {"quiet.wav", "faded.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(-16.0, ReferenceOf({dir / name}).integrated, 0.012);
    }
}

// Album: one level from the combined loudness of a -23 and a -29 dBFS sine
// of the same length, 10·log10((10^-2.3 + 10^-2.9) / 2) = -25.04 LUFS.
TEST_F(LoudnessWindowTest, AlbumSetsOneLevelAndKeepsTheDifference)
{
    const QString a = Sine("loud.wav", 2, 48000, 3, FromDbfs(-23));
    const QString c = Sine("soft.wav", 2, 48000, 3, FromDbfs(-29));
    Start({a, c});
    Focus();
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Normalize(1, true);
    EXPECT_TRUE(View()->prompts.messages.empty());
    const double album = 10.0 * std::log10((std::pow(10.0, -2.3) + std::pow(10.0, -2.9)) / 2);
    const double level = 1000.0 * std::pow(10.0, (-16.0 - album) / 20.0);
    EXPECT_NEAR(Clip(0)->Level(), level, 10);
    EXPECT_EQ(Clip(0)->Level(), Clip(1)->Level());
    EXPECT_NEAR(Number(0, kLoud) - Number(1, kLoud), 6.0, 0.1);
    EXPECT_NEAR(Number(0, kLoud), -23.0 + Db(level / 1000.0), 0.1);
    EXPECT_TRUE(Tip(1, kLoud).contains(Q("(ｱﾙﾊﾞﾑ)"))) << Tip(1, kLoud).toStdString();
    EXPECT_TRUE(Tip(1, kLoud).contains(Q("目標 -16.0 LUFS"))) << Tip(1, kLoud).toStdString();
    EXPECT_EQ(QSettings().value(QStringLiteral("LoudnessNormalize/Album")).toBool(), true);

    // A trim makes the note's expectations stale: measured again, the row
    // has its figures and no note, though its level is still the album's.
    View()->prompts.onSkip = [](CSkipWaveDlg& dlg) {
        dlg.m_pWave->SetSkipIn(48000 * 4); // one second of 16-bit stereo
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(1, kColSkipIn));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_FALSE(Text(1, kLoud).isEmpty());
    EXPECT_EQ(Tip(1, kLoud).count(QLatin1Char('\n')), 1) << Tip(1, kLoud).toStdString();
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("(ｱﾙﾊﾞﾑ)")));
}

TEST_F(LoudnessWindowTest, DialogRemembersItsValuesAndCancelChangesNothing)
{
    const QString a = Sine("a.wav", 2, 48000, 2, FromDbfs(-23));
    Start({a});
    Focus();
    ClickRow(0);
    // Defaults on a first run: -23 (EBU R128), a -1 dBTP ceiling, no album.
    Normalize(-1, false, true, -18.5, [](CLoudnessDlg& dlg) {
        EXPECT_TRUE(dlg.Preset(0)->isChecked());
        EXPECT_DOUBLE_EQ(dlg.TargetValue()->value(), -23.0);
        EXPECT_DOUBLE_EQ(dlg.Ceiling()->value(), -1.0);
        EXPECT_FALSE(dlg.Album()->isChecked());
        EXPECT_FALSE(dlg.TargetValue()->isEnabled());
        dlg.Ceiling()->selectAll();
        QTest::keyClicks(dlg.Ceiling(), Q("-2.0"));
    });
    EXPECT_NEAR(Number(0, kLoud), -18.5, 0.1);
    const int32_t level = Clip(0)->Level();

    // The next run starts from them; Cancel keeps the level and the settings.
    Normalize(2, true, false, 0, [](CLoudnessDlg& dlg) {
        EXPECT_TRUE(dlg.Other()->isChecked());
        EXPECT_TRUE(dlg.TargetValue()->isEnabled());
        EXPECT_DOUBLE_EQ(dlg.TargetValue()->value(), -18.5);
        EXPECT_DOUBLE_EQ(dlg.Ceiling()->value(), -2.0);
        EXPECT_FALSE(dlg.Album()->isChecked());
    });
    EXPECT_EQ(Clip(0)->Level(), level);
    EXPECT_EQ(View()->prompts.loudnessRuns, 2);
    EXPECT_DOUBLE_EQ(QSettings().value(QStringLiteral("LoudnessNormalize/Target")).toDouble(), -18.5);
    EXPECT_DOUBLE_EQ(QSettings().value(QStringLiteral("LoudnessNormalize/Ceiling")).toDouble(), -2.0);
}

// Cancel inside the second file: the first keeps its figures, the second
// has none, no level moves and nothing is said.
TEST_F(LoudnessWindowTest, CancelLeavesTheCacheAndTheLevelsAsTheyWere)
{
    const QString small = Sine("small.wav", 2, 48000, 2, FromDbfs(-20));
    const QString big = Sine("long_take.wav", 2, 44100, 60, FromDbfs(-20));
    Start({small, big});
    Focus();
    ClickRow(0);
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_TRUE(Clip(0)->Loudness().valid);
    const LoudnessInfo first = Clip(0)->Loudness();
    const QString firstText = Text(0, kLoud);

    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    CancelDuring(Q("long_take.wav"));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_FALSE(Clip(1)->Loudness().valid);
    EXPECT_EQ(Text(1, kLoud), QString());
    EXPECT_EQ(Clip(0)->Loudness().integrated, first.integrated);
    EXPECT_EQ(Text(0, kLoud), firstText);

    // The same inside Loudness Normalize's scan, in both modes.
    for (bool album : {false, true}) {
        SCOPED_TRACE(album);
        CancelDuring(Q("long_take.wav"));
        Normalize(2, album);
        EXPECT_EQ(Clip(0)->Level(), 1000);
        EXPECT_EQ(Clip(1)->Level(), 1000);
        EXPECT_FALSE(Clip(1)->Loudness().valid);
        EXPECT_EQ(Text(0, kLoud), firstText);
    }
    EXPECT_TRUE(View()->prompts.messages.empty());
}

// A 300 ms file has no loudness: "短すぎ" (too short) in its cell and why, in
// English, in its tip,
// and Loudness Normalize leaves its level, saying why. A file with fades is
// normalized as it will be written: saved and measured again, it reads the
// target.
TEST_F(LoudnessWindowTest, TooShortIsSaidAndFadesCountInTheTarget)
{
    const QString shortFile = Sine("short.wav", 2, 48000, 0.3, FromDbfs(-23));
    const QString faded = Sine("faded.wav", 2, 48000, 6, FromDbfs(-23));
    Start({shortFile, faded});
    Focus();
    Clip(1)->SetFeedIn(2);
    Clip(1)->SetFeedOut(2);
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(Text(0, kLoud), Q("短すぎ"));
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("too short: the region lasts 300 ms, under the 400 ms")))
        << Tip(0, kLoud).toStdString();
    EXPECT_TRUE(Tip(1, kLoud).contains(Q("ﾌｪｰﾄﾞ前の値です"))) << Tip(1, kLoud).toStdString();
    Normalize(1, false);
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(1000, Clip(0)->Level());
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("ﾚﾍﾞﾙはそのまま"))) << Tip(0, kLoud).toStdString();
    EXPECT_EQ(Text(0, kLoud), Q("短すぎ"));

    Key(QKeySequence(Qt::CTRL | Qt::Key_S));
    View()->prompts.openResults.push_back({faded});
    Key(QKeySequence(Qt::CTRL | Qt::Key_O));
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    const int row = View()->GetItemCount() - 1;
    ASSERT_EQ(Clip(row)->Path(), faded.toStdString());
    EXPECT_NEAR(Number(row, kLoud), -16.0, 0.1);
}

} // namespace
} // namespace kadrune::test
