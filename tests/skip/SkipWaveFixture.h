// SPDX-License-Identifier: MIT
// The Skip Wave dialog's fixture: a clip in a temporary folder, the dialog
// over it on the scripted device, and the controls by their ids.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include "dialogs/SkipWaveDlg.h"
#include "dialogs/WaitDlg.h"
#include "support/ScriptedPrompts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"
#include "view/KadruneView.h"
#include "wave/RowTexts.h"
#include "platform/ScriptedWaveOut.h"
#include "res/Texts.h"
#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

namespace kadrune::test {

class SkipWaveDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWaveOutDriver(&m_driver);
        CWaitDlg::SetPumpInterval(0);
    }
    void TearDown() override
    {
        m_dlg.reset();
        m_clip.reset();
        DefaultQueueLoop().Drain();
        SetWaveOutDriver(nullptr);
        CWaitDlg::SetPumpInterval(10);
    }

    // An 8-bit mono clip at 100 frames per second (W = 100, BA = 1).
    CWaveFile& Clip(uint32_t dataBytes, uint32_t skipIn = 0, uint32_t skipOut = 0)
    {
        return ClipFrom(WavBuilder::Pcm(1, 100, 8, test::Pattern(dataBytes)), skipIn, skipOut);
    }

    CWaveFile& ClipFrom(const WavBuilder& wav, uint32_t skipIn = 0, uint32_t skipOut = 0)
    {
        // The old dialog goes before the clip it shows.
        m_dlg.reset();
        m_path = (m_dir / ("clip" + std::to_string(++m_files) + ".wav")).string();
        wav.Write(m_path);
        m_data = test::ReadAll(m_path);
        m_data.erase(m_data.begin(), m_data.begin() + 44);
        m_clip = std::make_unique<CWaveFile>();
        EXPECT_TRUE(m_clip->SetFile(m_path));
        m_clip->SetSkipIn(skipIn);
        m_clip->SetSkipOutAt(m_clip->DataSize() - skipOut);
        return *m_clip;
    }

    // Shown (not modally run) and painted once.
    CSkipWaveDlg& Open(CWaveFile& clip)
    {
        m_dlg = std::make_unique<CSkipWaveDlg>();
        m_dlg->m_pWave = &clip;
        m_dlg->m_pPrompts = &m_prompts;
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        Picture(true)->repaint();
        Picture(false)->repaint();
        return *m_dlg;
    }

    // What the list view does for one row: remember the trims, run the
    // dialog modally, put the trims back unless it ended with OK.
    int RunLikeTheView(CWaveFile& clip, std::function<void(CSkipWaveDlg&)> whileOpen)
    {
        m_dlg = std::make_unique<CSkipWaveDlg>();
        m_dlg->m_pPrompts = &m_prompts;
        m_dlg->m_pWave = &clip;
        const uint32_t skipIn = clip.SkipIn(), skipOut = clip.SkipOut();
        QTimer::singleShot(0, m_dlg.get(), [this, whileOpen] { whileOpen(*m_dlg); });
        const int result = m_dlg->exec();
        if (result != QDialog::Accepted) {
            clip.SetSkipIn(skipIn);
            clip.SetSkipOut(skipOut);
        }
        return result;
    }

    QFrame* Picture(bool before) const
    {
        return m_dlg->findChild<QFrame*>(before ? "IDC_ZOOM_BEFORE" : "IDC_ZOOM_AFTER");
    }
    QPushButton* Button(const char* id) const { return m_dlg->findChild<QPushButton*>(id); }
    void Click(const char* id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // Moves a slider as a drag does, without letting go of it.
    static void Drag(CByteSlider* slider, uint32_t pos)
    {
        slider->setValue(int(pos / slider->ByteScale()));
        ASSERT_EQ(slider->BytePos(), pos);
    }

    // A click into the dialog, delivered to whatever lies under the point.
    void ClickDialogAt(QPoint p)
    {
        QWidget* target = m_dlg->childAt(p);
        if (!target)
            target = m_dlg.get();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(m_dlg.get(), p));
    }

    int TimerInterval() const
    {
        for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(m_dlg.get()))
            if (t.timerId == m_dlg->m_nTimer)
                return t.interval;
        return -1;
    }

    // The data bytes of a written WAV file (its header is 44 bytes).
    static Bytes DataOf(const std::string& path)
    {
        Bytes b = test::ReadAll(path);
        return Bytes(b.begin() + 44, b.end());
    }
    Bytes Slice(uint32_t from, uint32_t to) const
    {
        return Bytes(m_data.begin() + from, m_data.begin() + to);
    }

    CScriptedWaveOutDriver m_driver;
    test::TempDir m_dir;
    std::string m_path;
    Bytes m_data;
    std::unique_ptr<CWaveFile> m_clip;
    std::unique_ptr<CSkipWaveDlg> m_dlg;
    // CUT's windows: the real progress window, recorded messages.
    test::CScriptedPrompts m_prompts = RealProgress();
    static test::CScriptedPrompts RealProgress()
    {
        test::CScriptedPrompts p;
        p.realProgress = true;
        return p;
    }
    int m_files = 0;
};


} // namespace kadrune::test
