// SPDX-License-Identifier: MIT
#include "support/ScriptedPrompts.h"

#include "dialogs/LoudnessDlg.h"
#include "dialogs/TrimSilenceDlg.h"
#include "dialogs/ConvertDlg.h"

namespace kadrune::test {

namespace {

// Keeps the text of each job's progress in the record.
class RecordedProgress : public IProgress {
public:
    explicit RecordedProgress(CScriptedPrompts& prompts) : m_prompts(prompts) {}
    bool Begin(const std::string& text, uint64_t total) override
    {
        m_prompts.progressTexts.push_back(text);
        m_prompts.progressTotals.push_back(total);
        return true;
    }
    bool Step(uint64_t pos) override
    {
        m_prompts.progressSteps.push_back(pos);
        if (m_prompts.onStep)
            m_prompts.onStep(pos);
        return m_prompts.cancelInText == 0 || m_prompts.progressTexts.size() < m_prompts.cancelInText;
    }
    void End() override { ++m_prompts.progressEnds; }

private:
    CScriptedPrompts& m_prompts;
};

} // namespace

QStringList CScriptedPrompts::GetOpenFileNames()
{
    ++openAsks;
    if (openResults.empty())
        return {};
    QStringList names = openResults.front();
    openResults.pop_front();
    return names;
}

QString CScriptedPrompts::GetJoinFileName()
{
    ++joinAsks;
    return joinName;
}

QString CScriptedPrompts::GetExportFileName(QWidget* parent)
{
    ++exportAsks;
    return onExport ? onExport(parent) : QString();
}

std::unique_ptr<IProgress> CScriptedPrompts::CreateProgress(QWidget* parent)
{
    ++progressWindows;
    if (realProgress)
        return m_real.CreateProgress(parent);
    return std::make_unique<RecordedProgress>(*this);
}

int CScriptedPrompts::ExecVolumeDlg(CVolumeDlg& dlg)
{
    ++volumeRuns;
    return onVolume ? onVolume(dlg) : m_real.ExecVolumeDlg(dlg);
}

int CScriptedPrompts::ExecSkipWaveDlg(CSkipWaveDlg& dlg)
{
    ++skipRuns;
    return onSkip ? onSkip(dlg) : m_real.ExecSkipWaveDlg(dlg);
}

int CScriptedPrompts::ExecLoudnessDlg(CLoudnessDlg& dlg)
{
    ++loudnessRuns;
    return onLoudness ? onLoudness(dlg) : m_real.ExecLoudnessDlg(dlg);
}

int CScriptedPrompts::ExecConvertDlg(CConvertDlg& dlg)
{
    ++convertRuns;
    return onConvert ? onConvert(dlg) : m_real.ExecConvertDlg(dlg);
}

int CScriptedPrompts::ExecTrimSilenceDlg(CTrimSilenceDlg& dlg)
{
    ++trimSilenceRuns;
    return onTrimSilence ? onTrimSilence(dlg) : m_real.ExecTrimSilenceDlg(dlg);
}

QAction* CScriptedPrompts::ExecPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    ++popupRuns;
    return onPopup ? onPopup(menu, globalPos) : nullptr;
}

bool CScriptedPrompts::ExecPrintDialog(QPrinter& printer)
{
    ++printAsks;
    return onPrint ? onPrint(printer) : false;
}

} // namespace kadrune::test
