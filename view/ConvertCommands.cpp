// SPDX-License-Identifier: MIT
// Convert Format: the selected rows' delivery format, a pending edit like
// the level. Save, CUT, Join and apply carry it out; a file that has no
// matrix for the channels asked keeps what it had and is named in one box.
#include <string>

#include <QDialog>
#include <QDir>
#include <QFile>

#include "dialogs/ConvertDlg.h"
#include "dialogs/UserPrompts.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"

namespace kadrune {

void CClipCommands::OnWaveConvert()
{
    const std::vector<int> picked = SelectedClipsNow().rowSlots;
    if (picked.empty())
        return;
    CConvertDlg dlg(m_pOwner);
    dlg.LoadSettings();
    if (Prompts().ExecConvertDlg(dlg) != QDialog::Accepted)
        return;
    const TargetFormat target = dlg.m_target;
    CStepScope step(*this, picked);
    QStringList refused;
    for (const int slot : picked) {
        CWaveFile* clip = m_model.ListedClip(slot);
        if (!clip)
            continue;
        std::string why;
        if (!clip->SetTarget(target, &why)) {
            refused.append(texts::Tr(texts::kConvertRefused) + QLatin1Char('\n') +
                           QDir::toNativeSeparators(QFile::decodeName(clip->Path().c_str())) +
                           QStringLiteral(": ") + QString::fromStdString(why));
            continue;
        }
        m_model.ClipChanged(m_model.FindSlot(slot));
    }
    emit commandStateChanged();
    ShowCollected(refused);
}

} // namespace kadrune
