// SPDX-License-Identifier: MIT
// The loudness columns after SkipOut: empty until Measure loudness (keys,
// popup, tool bar) fills them, emptied by a trim, the clipping mark, the
// numeric sort, and a file that cannot be read.
#include "LoudnessFixture.h"

namespace kadrune::test {
namespace {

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
    EXPECT_FALSE(Clip(1)->Loudness().valid);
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
    EXPECT_EQ(Clip(0)->SkipIn(), 8000u * 2);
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
        ASSERT_EQ(Clip(0)->Level(), c.level);
        EXPECT_EQ(Text(0, kClip), c.mark ? Q("ｸﾘｯﾌﾟ") : QString());
        EXPECT_NEAR(Number(0, kLoud), loud1000 + Db(c.level / 1000.0), 0.051);
        // The tip has the sample peak at that level.
        const QString peak = QString::number(Db(20000.0 / 32768.0 * c.level / 1000.0), 'f', 2);
        EXPECT_TRUE(Tip(0, kClip).contains(peak)) << Tip(0, kClip).toStdString();
    }
    Clip(1)->SetLevel(2000); // 0.9 × 2: far past full scale, but float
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
            Clip(r)->SetLevel(32000); // -29 dBFS × 32: past full scale
    clickHeader(kClip);
    EXPECT_EQ(names(), (std::vector<QString>{Q("a.wav"), Q("b.wav"), Q("c.wav"), Q("d.wav")}));
    EXPECT_EQ(Text(2, kClip), Q("ｸﾘｯﾌﾟ"));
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
