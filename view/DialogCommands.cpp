// SPDX-License-Identifier: MIT
// Volume Control and Skip Wave: one dialog per selected row, as a series.
#include "view/ClipCommands.h"

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "dialogs/Series.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/UserPrompts.h"
#include "dialogs/VolumeDlg.h"
#include "platform/RiffFile.h"
#include "res/Texts.h"
#include "view/ClipListModel.h"
#include "view/CommandHelpers.h"

namespace kadrune {

using namespace commands;

bool CClipCommands::StillAsListed(const CWaveFile& clip, QStringList& refused) const
{
    // The dialog would show, play and set trims of a file that is no longer
    // the one listed: refused as Play and Save refuse it.
    std::unique_ptr<CRiffFile> file;
    const Result r = OpenListed(clip.Identity(), file);
    if (r)
        return true;
    refused.append(texts::Tr(texts::kDialogRefused) + QLatin1Char('\n') +
                   QString::fromStdString(AboutFile(r, PathOf(clip)).Reason()));
    return false;
}

void CClipCommands::OnWaveVolume()
{
    const std::vector<int> picked = SelectedClipsNow().rowSlots;
    CVolumeDlg dlg(m_pOwner);
    QStringList refused;
    {
        CStepScope step(*this, picked);
        ForEachInSeries(picked, refused, [&](CWaveFile& clip, size_t i) {
            ShowSeries(dlg, texts::Tr(texts::kVolumeCaption), ShownName(clip), i, picked.size());
            dlg.m_nLevel = clip.Level();
            dlg.m_nFeedIn = clip.FeedIn();
            dlg.m_nFeedOut = clip.FeedOut();
            const int answer = Prompts().ExecVolumeDlg(dlg);
            if (answer == QDialog::Accepted) {
                clip.SetLevel(dlg.m_nLevel);
                clip.SetFeedIn(dlg.m_nFeedIn);
                clip.SetFeedOut(dlg.m_nFeedOut);
            }
            return answer;
        }, [&](int row) { m_model.VolumeChanged(row); });
    }
    ShowCollected(refused);
}

void CClipCommands::OnWaveSkip()
{
    const std::vector<int> picked = SelectedClipsNow().rowSlots;
    CSkipWaveDlg dlg(m_pOwner);
    dlg.m_pPrompts = m_pPrompts;
    dlg.m_pJobs = m_pJobs;
    QStringList refused;
    {
        CStepScope step(*this, picked);
        ForEachInSeries(picked, refused, [&](CWaveFile& clip, size_t i) {
            ShowSeries(dlg, texts::Tr(texts::kSkipCaption), ShownName(clip), i, picked.size());
            dlg.m_pWave = &clip;
            // The trims come back, and with them the figures of their region.
            const ClipState before = clip.State();
            const int answer = Prompts().ExecSkipWaveDlg(dlg);
            if (answer != QDialog::Accepted)
                clip.Restore(before);
            return answer;
        }, [&](int row) { m_model.TrimsChanged(row); });
    }
    // A test play may have ended the clip that Play started.
    emit commandStateChanged();
    ShowCollected(refused);
}

template <typename Run, typename Changed>
void CClipCommands::ForEachInSeries(const std::vector<int>& picked, QStringList& refused, Run run,
                                    Changed changed)
{
    for (size_t i = 0; i < picked.size(); ++i) {
        // A dialog's loop may have taken rows off.
        CWaveFile* clip = m_model.ListedClip(picked[i]);
        if (!clip || !StillAsListed(*clip, refused))
            continue;
        const int answer = run(*clip, i);
        if (const int row = m_model.FindSlot(picked[i]); row >= 0)
            changed(row);
        if (answer == kCancelRest)
            break;
    }
}
} // namespace kadrune
