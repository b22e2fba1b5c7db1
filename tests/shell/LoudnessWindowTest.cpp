// SPDX-License-Identifier: MIT
// The loudness side of the window: the columns after SkipOut, Measure
// loudness from the keys, the popup and the tool bar, Loudness Normalize
// through its dialog, and Cancel. Expected figures come from the signals'
// construction: a 1 kHz sine of peak A on both channels of a stereo file
// reads 20·log10(A) LUFS (the EBU's -23 dBFS / -23.0 LUFS case), one on a
// single channel 3.01 LU less; a level multiplies every figure by level/1000.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ShellFixture.h"
#include "dialogs/LoudnessDlg.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/VolumeDlg.h"
#include "dialogs/WaitDlg.h"
#include "res/Resource.h"
#include "view/ClipListModel.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

constexpr int kLoud = kColumnCount; // the first column after SkipOut
constexpr int kPeak = kLoud + 1;
constexpr int kClip = kLoud + 2;

double Db(double linear)
{
    return 20.0 * std::log10(linear);
}

// A sine of `peak` (full scale 32768) starting at phase 0 on every channel.
// At 8 or 48 kHz a 1 kHz sine has a sample at its crest, so the sample peak
// is `peak` itself. spikeAt: one frame there holds `spike` instead.
Bytes Sine16(uint16_t channels, uint32_t rate, double seconds, double peak, size_t spikeAt = 0,
             int16_t spike = 0)
{
    std::vector<int16_t> s;
    const size_t frames = size_t(rate * seconds);
    s.reserve(frames * channels);
    for (size_t n = 0; n < frames; ++n) {
        int16_t v = int16_t(std::lround(peak * std::sin(2.0 * M_PI * 1000.0 * double(n) / rate)));
        if (spikeAt && n == spikeAt)
            v = spike;
        for (uint16_t c = 0; c < channels; ++c)
            s.push_back(v);
    }
    return Samples16(s);
}

double FromDbfs(double db)
{
    return 32768.0 * std::pow(10.0, db / 20.0);
}

class LoudnessWindowTest : public ShellTest {
protected:
    void TearDown() override
    {
        CWaitDlg::SetPumpInterval(m_interval);
        ShellTest::TearDown();
    }

    QString Sine(const std::string& name, uint16_t channels, uint32_t rate, double seconds,
                 double peak, size_t spikeAt = 0, int16_t spike = 0)
    {
        WavBuilder::Pcm(channels, rate, 16, Sine16(channels, rate, seconds, peak, spikeAt, spike))
            .Write(dir / name);
        return QString::fromStdString((dir / name).string());
    }
    void Focus()
    {
        Frame()->resize(1300, 520);
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    QPoint Cell(int row, int column) const
    {
        View()->scrollTo(View()->model()->index(row, column));
        return View()->visualRect(View()->model()->index(row, column)).center();
    }
    void ClickRow(int row)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(row, 0));
    }
    // Offscreen, the window gets its activation back from a closed modal
    // window only later; a key reaches the menus' shortcuts only when it has it.
    void Activate()
    {
        if (QApplication::activeWindow() != Frame()) {
            Frame()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Frame()));
        }
        View()->setFocus();
    }
    void Key(QKeySequence keys)
    {
        Activate();
        QTest::keySequence(View(), keys);
    }
    QString Text(int row, int column) const { return View()->GetItemText(row, column); }
    QString Tip(int row, int column) const { return View()->Model().ToolTip(row, column); }
    double Number(int row, int column) const
    {
        bool ok = false;
        const double v = Text(row, column).toDouble(&ok);
        EXPECT_TRUE(ok) << "row " << row << " column " << column << ": "
                        << Text(row, column).toStdString();
        return v;
    }
    CWaveFile* Clip(int row) const { return View()->Model().ClipOfRow(row); }
    std::vector<QString> ElevenTexts(int row) const
    {
        std::vector<QString> texts;
        for (int c = 0; c < kColumnCount; ++c)
            texts.push_back(Text(row, c));
        return texts;
    }
    // Runs the Loudness Normalize dialog that the keys open: lets `look` see
    // it as it opened, clicks the preset (or types a value into Other), the
    // album box, then OK or Cancel.
    void Normalize(int preset, bool album, bool ok = true, double other = 0,
                   const std::function<void(CLoudnessDlg&)>& look = {})
    {
        bool seen = false;
        Activate(); // before the timer: the wait for it runs the loop
        QTimer::singleShot(0, [&] {
            CLoudnessDlg* dlg = nullptr;
            if (!QTest::qWaitFor([&] {
                    return (dlg = qobject_cast<CLoudnessDlg*>(QApplication::activeModalWidget()));
                }))
                return;
            seen = true;
            if (look)
                look(*dlg);
            QRadioButton* button = preset >= 0 ? dlg->Preset(preset) : dlg->Other();
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            if (preset < 0) {
                dlg->TargetValue()->selectAll();
                QTest::keyClicks(dlg->TargetValue(), QString::number(other, 'f', 1));
            }
            if (dlg->Album()->isChecked() != album)
                QTest::mouseClick(dlg->Album(), Qt::LeftButton, {},
                                  QPoint(6, dlg->Album()->height() / 2));
            QTest::mouseClick(ok ? dlg->OkButton() : dlg->CancelButton(), Qt::LeftButton);
        });
        QTest::keySequence(View(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
        EXPECT_TRUE(seen);
    }
    // Presses the progress window's Cancel once the job on the file whose
    // name ends the window's text is an eighth through.
    void CancelDuring(const QString& name)
    {
        CWaitDlg::SetPumpInterval(0);
        auto* poll = new QTimer(View());
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, [poll, name] {
            auto* wait = qobject_cast<CWaitDlg*>(QApplication::activeModalWidget());
            if (!wait || !wait->MessageLabel()->text().endsWith(name) ||
                wait->m_progress->value() <= wait->m_progress->maximum() / 8)
                return;
            poll->stop();
            poll->deleteLater();
            QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
        });
        poll->start();
    }

    int m_interval = CWaitDlg::PumpInterval();
};

TEST_F(LoudnessWindowTest, CellsEmptyUntilMeasuredThenFilledAndTheElevenKeepTheirTexts)
{
    // -23 dBFS on both channels: -23.0 LUFS, true peak -23.0 dBTP.
    const QString a = Sine("ebu.wav", 2, 48000, 3, FromDbfs(-23));
    const QString b = Sine("other.wav", 1, 48000, 2, 20000);
    Start({a, b});
    Focus();
    const std::vector<QString> before0 = ElevenTexts(0), before1 = ElevenTexts(1);
    for (int row : {0, 1})
        for (int c : {kLoud, kPeak, kClip}) {
            EXPECT_EQ(Text(row, c), QString()) << row << " " << c;
            EXPECT_EQ(Tip(row, c), QString()) << row << " " << c;
        }

    ClickRow(0);
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(Text(0, kLoud), Q("-23.0"));
    EXPECT_EQ(Text(0, kPeak), Q("-23.0"));
    EXPECT_EQ(Text(0, kClip), QString());
    // The tip has the exact figures; a steady sine has no loudness range.
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("LUFS"))) << Tip(0, kLoud).toStdString();
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("0.0 LU"))) << Tip(0, kLoud).toStdString();
    EXPECT_TRUE(Tip(0, kPeak).contains(Q("-23.0"))) << Tip(0, kPeak).toStdString();
    EXPECT_TRUE(Tip(0, kClip).contains(Q("-23.0"))) << Tip(0, kClip).toStdString();
    // The row not selected is not measured.
    EXPECT_FALSE(Clip(1)->m_loudness.valid);
    EXPECT_EQ(Text(1, kLoud), QString());
    EXPECT_EQ(ElevenTexts(0), before0);
    EXPECT_EQ(ElevenTexts(1), before1);
    EXPECT_TRUE(View()->prompts.messages.empty());

    // The tool bar's button measures the other row; -4.29 dBFS mono reads 3.01 LU less.
    ClickRow(1);
    QToolBar* bar = Frame()->ToolBar();
    QWidget* button = bar->widgetForAction(Frame()->Action(ID_WAVE_MEASURE));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    const double peak = Db(20000.0 / 32768.0);
    EXPECT_NEAR(Number(1, kLoud), peak - 3.01, 0.051);
    EXPECT_NEAR(Number(1, kPeak), peak, 0.051);
    EXPECT_EQ(ElevenTexts(1), before1);
}

TEST_F(LoudnessWindowTest, PopupMeasuresTheRowAndATrimEmptiesTheCells)
{
    const QString a = Sine("a.wav", 1, 8000, 4, 10000);
    Start({a});
    Focus();
    View()->prompts.onPopup = [](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->text() == Q("ﾗｳﾄﾞﾈｽの測定"))
                return action;
        return nullptr;
    };
    QTest::mouseClick(View()->viewport(), Qt::RightButton, {}, Cell(0, 0));
    EXPECT_EQ(View()->prompts.popupRuns, 1);
    EXPECT_NEAR(Number(0, kPeak), Db(10000.0 / 32768.0), 0.051);

    // A trim drops the scan: the cells go empty until the next measure.
    View()->prompts.onSkip = [](CSkipWaveDlg& dlg) {
        dlg.m_pWave->SetSkipIn(8000 * 2); // one second of 16-bit mono
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(0, kColSkipIn));
    EXPECT_EQ(View()->prompts.skipRuns, 1);
    for (int c : {kLoud, kPeak, kClip})
        EXPECT_EQ(Text(0, c), QString()) << c;
    // A click on a loudness cell only selects.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(0, kLoud));
    EXPECT_EQ(View()->prompts.skipRuns, 1);
    EXPECT_EQ(View()->prompts.volumeRuns, 0);
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_NEAR(Number(0, kPeak), Db(10000.0 / 32768.0), 0.051);

    // Skip Wave cancelled puts the trims back, and the figures stay.
    View()->prompts.onSkip = [](CSkipWaveDlg& dlg) {
        dlg.m_pWave->SetSkipIn(8000 * 3);
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(0, kColSkipOut));
    EXPECT_EQ(View()->prompts.skipRuns, 2);
    EXPECT_EQ(Clip(0)->m_dwSkipIn, 8000u * 2);
    EXPECT_NEAR(Number(0, kPeak), Db(10000.0 / 32768.0), 0.051);
}

// Peak 20000 of 32768: the level clips it once level × 20000 / 1000 passes
// 32768, that is from 1639 on. A float file never clips.
TEST_F(LoudnessWindowTest, ClippingMarkFollowsTheLevelOnIntegerFilesOnly)
{
    const QString a = Sine("int.wav", 1, 8000, 2, 20000);
    std::vector<float> samples;
    for (int n = 0; n < 16000; ++n)
        samples.push_back(float(0.9 * std::sin(2.0 * M_PI * 1000.0 * n / 8000.0)));
    Bytes body(samples.size() * 4);
    std::memcpy(body.data(), samples.data(), body.size());
    WavBuilder().Fmt(3, 1, 8000, 32000, 4, 32).Data(body).Write(dir / "float.wav");
    Start({a, QString::fromStdString((dir / "float.wav").string())});
    Focus();
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    const double loud1000 = Number(0, kLoud);

    const struct {
        int level;
        bool mark;
    } cases[] = {{1000, false}, {1638, false}, {1639, true}, {2000, true}, {1200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Volume Control, opened by a click on the Level cell.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CVolumeDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->MainVolume()->setValue(c.level);
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(0, kColLevel));
        ASSERT_EQ(Clip(0)->m_nLevel, c.level);
        EXPECT_EQ(Text(0, kClip), c.mark ? Q("ｸﾘｯﾌﾟ") : QString());
        EXPECT_NEAR(Number(0, kLoud), loud1000 + Db(c.level / 1000.0), 0.051);
        // The tip has the sample peak at that level.
        const QString peak = QString::number(Db(20000.0 / 32768.0 * c.level / 1000.0), 'f', 2);
        EXPECT_TRUE(Tip(0, kClip).contains(peak)) << Tip(0, kClip).toStdString();
    }
    Clip(1)->m_nLevel = 2000; // 0.9 × 2: far past full scale, but float
    View()->Model().LevelChanged(1);
    EXPECT_EQ(Text(1, kClip), QString());
    EXPECT_NEAR(Number(1, kPeak), Db(1.8), 0.051);
}

// Sorting is by number: -9 comes after -23 going up, which text would not
// do; a row not measured goes last both ways.
TEST_F(LoudnessWindowTest, LoudnessColumnsSortByNumberWithUnmeasuredLast)
{
    const QString a = Sine("a.wav", 2, 48000, 2, FromDbfs(-23));
    const QString b = Sine("b.wav", 2, 48000, 2, FromDbfs(-9));
    const QString c = Sine("c.wav", 2, 48000, 2, FromDbfs(-29));
    const QString d = Sine("d.wav", 2, 48000, 2, FromDbfs(-15));
    Start({a, b, c, d});
    Focus();
    for (int row : {0, 1, 2}) {
        ClickRow(row);
        Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    }
    QHeaderView* head = View()->header();
    const auto clickHeader = [&](int column) {
        View()->scrollTo(View()->model()->index(0, column));
        const int x = head->sectionViewportPosition(column) + head->sectionSize(column) / 2;
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(x, head->height() / 2));
    };
    const auto names = [&] {
        std::vector<QString> n;
        for (int r = 0; r < View()->GetItemCount(); ++r)
            n.push_back(Text(r, 0));
        return n;
    };
    for (int column : {kLoud, kPeak}) {
        SCOPED_TRACE(column);
        clickHeader(column);
        EXPECT_EQ(names(), (std::vector<QString>{Q("c.wav"), Q("a.wav"), Q("b.wav"), Q("d.wav")}));
        clickHeader(column);
        EXPECT_EQ(names(), (std::vector<QString>{Q("b.wav"), Q("a.wav"), Q("c.wav"), Q("d.wav")}));
    }
    // The clipping column: clipping rows after the others going up.
    for (int r = 0; r < View()->GetItemCount(); ++r)
        if (Text(r, 0) == Q("c.wav"))
            Clip(r)->m_nLevel = 32000; // -29 dBFS × 32: past full scale
    clickHeader(kClip);
    EXPECT_EQ(names(), (std::vector<QString>{Q("a.wav"), Q("b.wav"), Q("c.wav"), Q("d.wav")}));
    EXPECT_EQ(Text(2, kClip), Q("ｸﾘｯﾌﾟ"));
}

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
    EXPECT_NEAR(Clip(0)->m_nLevel, 2239, 3);
    EXPECT_TRUE(Tip(0, kLoud).contains(Q("目標 -16.0 LUFS で決定"))) << Tip(0, kLoud).toStdString();
    EXPECT_EQ(Text(0, kLoud), Q("-16.0"));
    // The ceiling's level is at most 10^((-1 - -2) / 20) = 1.122.
    EXPECT_LE(Clip(1)->m_nLevel, 1122);
    EXPECT_GT(Clip(1)->m_nLevel, 1000);
    EXPECT_TRUE(Tip(1, kPeak).contains(Q("ﾄｩﾙｰ ﾋﾟｰｸ上限 -1.0 dBTP で決定")))
        << Tip(1, kPeak).toStdString();
    EXPECT_EQ(Text(1, kClip), QString());
    const int32_t level1 = Clip(1)->m_nLevel;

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
    EXPECT_NEAR(Clip(0)->m_nLevel, level, 10);
    EXPECT_EQ(Clip(0)->m_nLevel, Clip(1)->m_nLevel);
    EXPECT_NEAR(Number(0, kLoud) - Number(1, kLoud), 6.0, 0.1);
    EXPECT_NEAR(Number(0, kLoud), -23.0 + Db(level / 1000.0), 0.1);
    EXPECT_TRUE(Tip(1, kLoud).contains(Q("(ｱﾙﾊﾞﾑ)"))) << Tip(1, kLoud).toStdString();
    EXPECT_TRUE(Tip(1, kLoud).contains(Q("目標 -16.0 LUFS"))) << Tip(1, kLoud).toStdString();
    EXPECT_EQ(QSettings().value(QStringLiteral("LoudnessNormalize/Album")).toBool(), true);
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
    const int32_t level = Clip(0)->m_nLevel;

    // The next run starts from them; Cancel keeps the level and the settings.
    Normalize(2, true, false, 0, [](CLoudnessDlg& dlg) {
        EXPECT_TRUE(dlg.Other()->isChecked());
        EXPECT_TRUE(dlg.TargetValue()->isEnabled());
        EXPECT_DOUBLE_EQ(dlg.TargetValue()->value(), -18.5);
        EXPECT_DOUBLE_EQ(dlg.Ceiling()->value(), -2.0);
        EXPECT_FALSE(dlg.Album()->isChecked());
    });
    EXPECT_EQ(Clip(0)->m_nLevel, level);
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
    ASSERT_TRUE(Clip(0)->m_loudness.valid);
    const LoudnessInfo first = Clip(0)->m_loudness;
    const QString firstText = Text(0, kLoud);

    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    CancelDuring(Q("long_take.wav"));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_FALSE(Clip(1)->m_loudness.valid);
    EXPECT_EQ(Text(1, kLoud), QString());
    EXPECT_EQ(Clip(0)->m_loudness.integrated, first.integrated);
    EXPECT_EQ(Text(0, kLoud), firstText);

    // The same inside Loudness Normalize's scan, in both modes.
    for (bool album : {false, true}) {
        SCOPED_TRACE(album);
        CancelDuring(Q("long_take.wav"));
        Normalize(2, album);
        EXPECT_EQ(Clip(0)->m_nLevel, 1000);
        EXPECT_EQ(Clip(1)->m_nLevel, 1000);
        EXPECT_FALSE(Clip(1)->m_loudness.valid);
        EXPECT_EQ(Text(0, kLoud), firstText);
    }
    EXPECT_TRUE(View()->prompts.messages.empty());
}

TEST_F(LoudnessWindowTest, AFileThatCannotBeReadIsReported)
{
    const QString a = Sine("gone.wav", 1, 8000, 1, 10000);
    const QString b = Sine("here.wav", 1, 8000, 1, 10000);
    Start({a, b});
    Focus();
    std::filesystem::remove(a.toStdString());
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    Key(QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(View()->prompts.messages,
              std::vector<QString>{Q("ﾗｳﾄﾞﾈｽを測定できませんでした\n") + a + Q(": ") +
                                   QString::fromUtf8(std::strerror(ENOENT))});
    EXPECT_EQ(Text(0, kLoud), QString());
    EXPECT_FALSE(Text(1, kLoud).isEmpty());
}

} // namespace
} // namespace kadrune::test
