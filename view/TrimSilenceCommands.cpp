// SPDX-License-Identifier: MIT
// Trim Silence: each selected row's start and end trims from the silence at
// its ends. The search runs in the jobs layer through the progress window;
// the trims are set on the UI thread, as pending edits like any other.
#include <memory>
#include <string>

#include <QDialog>
#include <QDir>
#include <QFile>

#include "dialogs/JobBridge.h"
#include "dialogs/TrimSilenceDlg.h"
#include "dialogs/UserPrompts.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"

namespace kadrune {

namespace {

QString NativePath(const CWaveFile& clip)
{
    return QDir::toNativeSeparators(QFile::decodeName(clip.Path().c_str()));
}

} // namespace

void CClipCommands::OnWaveTrimSilence()
{
    const std::vector<int> picked = SelectedClipsNow().rowSlots;
    if (picked.empty())
        return;
    CTrimSilenceDlg dlg(m_pOwner);
    dlg.LoadSettings();
    if (Prompts().ExecTrimSilenceDlg(dlg) != QDialog::Accepted)
        return;
    const SilenceOptions options = dlg.m_options;
    CStepScope step(*this, picked);

    // Failures and the all-silent files, for one box at the end; each kind
    // under its first line.
    QStringList notes;
    {
        // One window for the whole selection, counting "n / N".
        std::unique_ptr<IProgress> window = Prompts().CreateProgress(m_pOwner);
        CBatchProgress batch(*window, picked.size());
        for (size_t i = 0; i < picked.size(); ++i) {
            const int slot = picked[i];
            CWaveFile* clip = m_model.ListedClip(slot);
            if (!clip)
                continue; // gone while the window pumped
            batch.BeginFile(i);
            SilenceTrims trims;
            const Result r = Jobs().FindTrims(*clip, options, batch, trims);
            if (r.status == Status::Cancelled || batch.Stopped())
                break; // this clip and the later ones stay as they were
            // The window's pump may have taken the clip off the list.
            clip = m_model.ListedClip(slot);
            if (!clip)
                continue;
            if (!r) {
                std::string reason = r.Reason().empty() ? FailureMessage(Job::Open, r) : r.Reason();
                notes.append(texts::Tr(texts::kTrimFailed) + QLatin1Char('\n') +
                             NativePath(*clip) + QStringLiteral(": ") +
                             QString::fromStdString(reason));
            } else if (trims.silent) {
                notes.append(texts::Tr(texts::kTrimAllSilent) + QLatin1Char('\n') +
                             NativePath(*clip));
            } else {
                ApplySilenceTrims(*clip, trims, options.ends);
                m_model.TrimsChanged(m_model.FindSlot(slot));
            }
        }
    }
    emit commandStateChanged();
    ShowCollected(notes);
}

} // namespace kadrune
