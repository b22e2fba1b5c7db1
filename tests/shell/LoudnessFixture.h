// SPDX-License-Identifier: MIT
// The window with the loudness columns, driven by keys and the mouse, and
// the signals whose figures the tests know from their construction: a 1 kHz
// sine of peak A on both channels of a stereo file reads 20·log10(A) LUFS
// (the EBU's -23 dBFS / -23.0 LUFS case), one on a single channel 3.01 LU
// less; a level multiplies every figure by level/1000.
#pragma once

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

inline constexpr int kLoud = kColumnCount; // the first column after SkipOut
inline constexpr int kPeak = kLoud + 1;
inline constexpr int kClip = kLoud + 2;

inline double Db(double linear)
{
    return 20.0 * std::log10(linear);
}

// A sine of `peak` (full scale 32768) starting at phase 0 on every channel.
// At 8 or 48 kHz a 1 kHz sine has a sample at its crest, so the sample peak
// is `peak` itself. spikeAt: one frame there holds `spike` instead.
inline Bytes Sine16(uint16_t channels, uint32_t rate, double seconds, double peak, size_t spikeAt = 0,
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

inline double FromDbfs(double db)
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

} // namespace kadrune::test
