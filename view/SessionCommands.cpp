// SPDX-License-Identifier: MIT
// Open session and Save session: the list and its pending edits as a file.
#include <QDir>
#include <QFile>

#include "dialogs/UserPrompts.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"
#include "view/SessionList.h"

namespace kadrune {

namespace {

QString Native(const std::string& path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path.c_str()));
}

} // namespace

void CClipCommands::OnFileOpenSession()
{
    const QString path = Prompts().GetSessionOpenName();
    if (!path.isEmpty())
        OpenSession(path);
}

void CClipCommands::OnFileSaveSession()
{
    const QString path = Prompts().GetSessionSaveName();
    if (!path.isEmpty())
        SaveSession(path);
}

bool CClipCommands::OpenSession(const QString& path, bool restoring)
{
    session::Session session;
    std::string why;
    if (!session::ReadSession(QFile::encodeName(path).toStdString(), session, &why)) {
        Prompts().ShowMessage(texts::Tr(texts::kSessionOpenFailed) + QLatin1Char('\n') +
                              QString::fromStdString(why));
        return false;
    }
    // Listing the files with their edits is one step; every failure and
    // every changed file come in one box at the end.
    QStringList notes;
    {
        CStepScope step(*this, {});
        QStringList* outer = m_pCollect;
        m_pCollect = &notes;
        QStringList paths;
        for (const session::Entry& entry : session.files)
            paths.append(QFile::decodeName(entry.path.c_str()));
        const std::vector<int> listedSlots = ListEach(paths);
        for (size_t i = 0; i < session.files.size(); ++i) {
            const session::Entry& entry = session.files[i];
            CWaveFile* clip = m_model.ClipAt(listedSlots[i]);
            if (!clip)
                continue; // not listed now: failed, or listed already
            const session::FileIdentity now = m_identities->Get(clip->Identity());
            std::string change = session::IdentityChange(entry.identity, now);
            if (now.sha256.empty())
                change = "could not be read";
            if (!change.empty()) {
                Report(texts::Tr(restoring ? texts::kRestoreChanged : texts::kSessionChanged) +
                       QLatin1Char('\n') +
                       Native(entry.path) + QStringLiteral(": ") + QString::fromStdString(change));
                continue;
            }
            ClipEdits edits = ClipEditsOf(entry.edits, clip->Format());
            // Smooth fades stay the window's choice, for every row alike.
            edits.smoothFades = m_bSmoothFades;
            clip->SetEdits(edits);
        }
        m_pCollect = outer;
    }
    for (int r = 0; r < m_model.Count(); ++r)
        m_model.ClipChanged(r);
    emit commandStateChanged();
    ShowCollected(notes);
    return true;
}

bool CClipCommands::SaveSession(const QString& path)
{
    const session::Session session = SessionOfRows(RowsOfList(m_model), *m_identities);
    std::string why;
    if (!session::WriteSession(QFile::encodeName(path).toStdString(), session, &why)) {
        Prompts().ShowMessage(texts::Tr(texts::kSessionSaveFailed) + QLatin1Char('\n') +
                              QString::fromStdString(why));
        return false;
    }
    return true;
}

} // namespace kadrune
