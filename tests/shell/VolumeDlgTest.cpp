// SPDX-License-Identifier: MIT
// Volume Control: the values go in, the sliders show them within their
// ranges, OK takes the positions back and Cancel leaves the values alone.
#include <functional>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "ShellFixture.h"
#include "dialogs/VolumeDlg.h"

namespace kadrune::test {
namespace {

struct Values {
    int level;
    int in;
    int out;
};

struct VolumeCase {
    const char* name;
    Values set;            // into the members before the dialog
    Values shown;          // the slider positions when it opens
    std::function<void(CVolumeDlg&)> touch; // what the user does, if anything
    bool ok;               // OK or Cancel
    Values result;         // the members afterwards
};

void PrintTo(const VolumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VolumeDlgTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeDlgTest, RunsOnce)
{
    const VolumeCase& c = GetParam();
    CVolumeDlg dlg(nullptr);
    dlg.m_nLevel = c.set.level;
    dlg.m_nFeedIn = c.set.in;
    dlg.m_nFeedOut = c.set.out;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_EQ(QApplication::activeModalWidget(), &dlg);
        EXPECT_EQ(dlg.MainVolume()->value(), c.shown.level);
        EXPECT_EQ(dlg.FadeIn()->value(), c.shown.in);
        EXPECT_EQ(dlg.FadeOut()->value(), c.shown.out);
        if (c.touch)
            c.touch(dlg);
        auto* button = dlg.findChild<QPushButton*>(c.ok ? "IDOK" : "IDCANCEL");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    const int result = dlg.exec();
    ASSERT_TRUE(ran);
    EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dlg.m_nLevel, c.result.level);
    EXPECT_EQ(dlg.m_nFeedIn, c.result.in);
    EXPECT_EQ(dlg.m_nFeedOut, c.result.out);
}

void DragRight(QSlider* slider)
{
    // A press near the right end and a few arrow keys, as a user would.
    slider->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeDlgTest,
    ::testing::Values(
        VolumeCase{"defaults_ok", {1000, 0, 0}, {1000, 0, 0}, nullptr, true, {1000, 0, 0}},
        VolumeCase{"values_ok_untouched", {1500, 3, 7}, {1500, 3, 7}, nullptr, true, {1500, 3, 7}},
        VolumeCase{"cancel_after_moving", {1000, 0, 0}, {1000, 0, 0},
                   [](CVolumeDlg& d) {
                       d.MainVolume()->setValue(300);
                       d.FadeIn()->setValue(4);
                   },
                   false, {1000, 0, 0}},
        VolumeCase{"ok_after_moving", {1000, 0, 0}, {1000, 0, 0},
                   [](CVolumeDlg& d) {
                       d.MainVolume()->setValue(300);
                       d.FadeOut()->setValue(10);
                   },
                   true, {300, 0, 10}},
        VolumeCase{"keys_move_fade", {1000, 2, 0}, {1000, 2, 0},
                   [](CVolumeDlg& d) { DragRight(d.FadeIn()); }, true, {1000, 5, 0}},
        // Loudness Normalize sets levels past the slider: OK keeps them
        // unless the level slider itself was moved.
        VolumeCase{"level_above_range_ok_keeps", {2600, 0, 0}, {2000, 0, 0}, nullptr, true,
                   {2600, 0, 0}},
        VolumeCase{"level_above_range_fades_moved_keeps", {152769, 0, 0}, {2000, 0, 0},
                   [](CVolumeDlg& d) { DragRight(d.FadeIn()); }, true, {152769, 3, 0}},
        VolumeCase{"level_above_range_slider_moved_takes_it", {152769, 0, 0}, {2000, 0, 0},
                   [](CVolumeDlg& d) { d.MainVolume()->setValue(1200); }, true, {1200, 0, 0}},
        VolumeCase{"level_above_range_cancel_keeps", {2600, 0, 0}, {2000, 0, 0}, nullptr, false,
                   {2600, 0, 0}},
        VolumeCase{"fades_at_and_above_ten", {1000, 10, 15}, {1000, 10, 10}, nullptr, true,
                   {1000, 10, 10}},
        VolumeCase{"negative_values_clamp_to_zero", {-5, -1, -2}, {0, 0, 0}, nullptr, true,
                   {0, 0, 0}}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

TEST(VolumeDlgLevel, ShowsTheRealLevelPastTheSlidersEnd)
{
    CVolumeDlg dlg(nullptr);
    dlg.m_nLevel = 152769;
    QString shown, afterFade, afterSlider;
    QTimer::singleShot(0, [&] {
        shown = dlg.LevelText()->text();
        dlg.FadeOut()->setValue(2);
        afterFade = dlg.LevelText()->text();
        dlg.MainVolume()->setValue(500);
        afterSlider = dlg.LevelText()->text();
        dlg.reject();
    });
    dlg.exec();
    // 20 log10(152.769) = 43.681 dB; 20 log10(0.5) = -6.021 dB.
    EXPECT_EQ(shown, QStringLiteral("152769 +43.68 dB"));
    EXPECT_EQ(afterFade, shown);
    EXPECT_EQ(afterSlider, QStringLiteral("500 -6.02 dB"));
}

// What the level and fade fields take: thousandths, or dB rounded to the
// nearest thousandth (1000 x 10^(dB/20), by hand); fades in whole seconds.
TEST(VolumeDlgFields, TypedValuesAreParsedOrRefused)
{
    const struct {
        const char* text;
        std::optional<int32_t> level;
    } levels[] = {
        {"800", 800},          {" 1500 ", 1500},        {"0", 0},
        {"-6 dB", 501},        {"-6dB", 501},           {"+6.0 db", 1995},
        {"0 dB", 1000},        {"-60 dB", 1},           {"-200dB", 0},
        {"32768000", 32768000}, {"32768001", std::nullopt}, {"91 dB", std::nullopt},
        {"-1", std::nullopt},  {"abc", std::nullopt},   {"", std::nullopt},
        {"1.5", std::nullopt}, {"dB", std::nullopt},    {"nan dB", std::nullopt},
    };
    for (const auto& c : levels)
        EXPECT_EQ(ParseLevelText(QString::fromUtf8(c.text)), c.level) << c.text;
    const struct {
        const char* text;
        std::optional<int32_t> fade;
    } fades[] = {{"0", 0}, {"10", 10}, {"3 s", 3}, {"11", std::nullopt}, {"-1", std::nullopt},
                 {"2.5", std::nullopt}, {"x", std::nullopt}};
    for (const auto& c : fades)
        EXPECT_EQ(ParseFadeText(QString::fromUtf8(c.text)), c.fade) << c.text;
}

// Typed into the real dialog: each field sets its value, past the slider's
// end too; a text that is no value puts the shown one back; Enter is OK.
TEST(VolumeDlgFields, TypingAndEnterSetTheValues)
{
    CVolumeDlg dlg(nullptr);
    dlg.m_nLevel = 1000;
    QString refusedShows;
    int sliderAfterBig = -1;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(&dlg))
            return dlg.reject();
        const auto type = [](QLineEdit* edit, const QString& text, bool enter) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            if (enter)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClick(edit, Qt::Key_Tab); // leaving the field finishes it
        };
        type(dlg.FadeInEdit(), QStringLiteral("3"), false);
        type(dlg.FadeOutEdit(), QStringLiteral("12"), false); // refused: the slider's 0 again
        refusedShows = dlg.FadeOutEdit()->text();
        type(dlg.LevelEdit(), QStringLiteral("4000"), false); // past the slider's end
        sliderAfterBig = dlg.MainVolume()->value();
        type(dlg.LevelEdit(), QStringLiteral("-6 dB"), true); // Enter: OK
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nFeedIn, 3);
    EXPECT_EQ(dlg.m_nFeedOut, 0);
    EXPECT_EQ(refusedShows, QStringLiteral("0"));
    EXPECT_EQ(sliderAfterBig, 2000);
    EXPECT_EQ(dlg.m_nLevel, 501);
    EXPECT_EQ(dlg.FadeIn()->value(), 3);

    // A level past the slider's end typed, then OK by its button.
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowActive(&dlg))
            return dlg.reject();
        dlg.LevelEdit()->setFocus();
        dlg.LevelEdit()->selectAll();
        QTest::keyClicks(dlg.LevelEdit(), QStringLiteral("+20 dB"));
        QTest::mouseClick(dlg.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nLevel, 10000);
}

TEST(VolumeDlgLayout, SlidersRangesTicksAndTexts)
{
    CVolumeDlg dlg(nullptr);
    std::vector<QWidget*> tabs;
    QTimer::singleShot(0, [&] {
        // Tab order: OK, Cancel, then each slider and its field: Main Volume,
        // Fade In, Fade Out; and round again.
        if (QTest::qWaitForWindowActive(&dlg)) {
            for (int i = 0; i < 9; ++i) {
                tabs.push_back(QApplication::focusWidget());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        }
        dlg.reject();
    });
    dlg.exec();
    auto* ok = dlg.findChild<QPushButton*>("IDOK");
    auto* cancel = dlg.findChild<QPushButton*>("IDCANCEL");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(tabs, (std::vector<QWidget*>{ok, cancel, dlg.MainVolume(), dlg.LevelEdit(),
                                           dlg.FadeIn(), dlg.FadeInEdit(), dlg.FadeOut(),
                                           dlg.FadeOutEdit(), ok}));
    EXPECT_EQ(dlg.windowTitle(), Q("Volume Control"));
    struct Slider {
        QSlider* slider;
        int max;
        int tick;
        const char* group;
    } sliders[] = {{dlg.MainVolume(), 2000, 100, "Main Volume"},
                   {dlg.FadeIn(), 10, 1, "Fade In"},
                   {dlg.FadeOut(), 10, 1, "Fade Out"}};
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.group);
        EXPECT_EQ(s.slider->minimum(), 0);
        EXPECT_EQ(s.slider->maximum(), s.max);
        EXPECT_EQ(s.slider->tickInterval(), s.tick);
        EXPECT_EQ(s.slider->tickPosition(), QSlider::TicksAbove);
        EXPECT_EQ(s.slider->orientation(), Qt::Horizontal);
        auto* group = qobject_cast<QGroupBox*>(s.slider->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), Q(s.group));
    }
    EXPECT_EQ(ok->text(), Q("OK"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), Q("ｷｬﾝｾﾙ"));
}

TEST(VolumeDlgReuse, OneObjectServesSeveralRows)
{
    CVolumeDlg dlg(nullptr);
    const Values rows[] = {{800, 1, 0}, {1200, 0, 4}};
    for (const Values& row : rows) {
        dlg.m_nLevel = row.level;
        dlg.m_nFeedIn = row.in;
        dlg.m_nFeedOut = row.out;
        Values shown{};
        QTimer::singleShot(0, [&] {
            shown = {dlg.MainVolume()->value(), dlg.FadeIn()->value(), dlg.FadeOut()->value()};
            dlg.accept();
        });
        ASSERT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(shown.level, row.level);
        EXPECT_EQ(shown.in, row.in);
        EXPECT_EQ(shown.out, row.out);
    }
}

} // namespace
} // namespace kadrune::test
