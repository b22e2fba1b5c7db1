// SPDX-License-Identifier: MIT
// Save of the selected rows in place, and Join of them into a new file.
#include "view/ClipCommands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "dialogs/JobBridge.h"
#include "dialogs/UserPrompts.h"
#include "platform/Progress.h"
#include "res/Texts.h"
#include "view/ClipListModel.h"
#include "view/CommandHelpers.h"

namespace kadrune {

using namespace commands;

// --- Save and Join --------------------------------------------------------

namespace {

// Runs `before` ahead of each Begin and Step of the progress it wraps: the
// last chance to change the list before the window lets it paint.
class CBeforePump : public IProgress {
public:
    CBeforePump(IProgress& inner, std::function<void()> before)
        : m_inner(inner), m_before(std::move(before))
    {
    }
    bool Begin(const std::string& text, uint64_t total) override
    {
        m_before();
        return m_inner.Begin(text, total);
    }
    bool Step(uint64_t pos) override
    {
        m_before();
        return m_inner.Step(pos);
    }
    void End() override { m_inner.End(); }

private:
    IProgress& m_inner;
    std::function<void()> m_before;
};

} // namespace

void CClipCommands::OnFileSave()
{
    const SelectedClips chosen = SelectedClipsNow();
    QStringList failures;
    std::vector<int> saved;
    if (!chosen.clips.empty()) {
        std::unique_ptr<IProgress> window = Prompts().CreateProgress(m_pOwner);
        CBatchProgress batch(*window, chosen.clips.size(), ClipFileSizes(chosen.clips));
        // A saved row leaves before the list next paints, so it never shows
        // the edits reset; the rows of a group go together. The clips go
        // with the batch.
        std::vector<int> leaving;
        CBeforePump progress(batch, [&] {
            if (!leaving.empty())
                m_model.RemoveRowsOf(leaving);
            leaving.clear();
        });
        Jobs().SaveClips(chosen.clips, progress,
                         {.onBegin = [&](size_t i) { batch.BeginFile(i); },
                          .onDone = [&](size_t i, const Result& r) {
                              if (r) {
                                  saved.push_back(chosen.rowSlots[i]);
                                  leaving.push_back(chosen.rowSlots[i]);
                              } else if (r.status != Status::Cancelled) {
                                  failures.append(FailureText(
                                      JobKind::Save, AboutFile(r, PathOf(*chosen.clips[i]))));
                              }
                          }});
    }
    for (int slot : saved)
        if (m_model.ClipAt(slot) == m_pPlaying)
            m_pPlaying = nullptr;
    // The rows still listed leave together, once the window is gone.
    m_model.DeleteClips(saved);
    if (!saved.empty()) {
        m_history.Forget(saved);
        emit editsChanged();
    }
    emit commandStateChanged();
    if (!chosen.clips.empty())
        emit statusMessage(texts::Tr(texts::kFilesSaved).arg(qulonglong(saved.size())));
    ShowCollected(failures);
}

void CClipCommands::OnWaveJoin()
{
    const int n = m_model.Count();
    if (n == 0) {
        Prompts().ShowMessage(FailureText(JobKind::Join, Result::Fail(Status::NothingSelected)));
        return;
    }
    const std::vector<CWaveFile*> clips = SelectedClipsNow().clips;
    if (Result check = Jobs().CheckJoinClips(clips); !check) {
        Prompts().ShowMessage(FailureText(JobKind::Join, check));
        return;
    }

    const QString path = Prompts().GetJoinFileName();
    if (path.isEmpty())
        return;
    Result result;
    {
        std::unique_ptr<IProgress> progress = Prompts().CreateProgress(m_pOwner);
        result = Jobs().JoinClips(clips, QFile::encodeName(path).toStdString(), *progress);
    }
    if (!result && result.status != Status::Cancelled)
        Prompts().ShowMessage(FailureText(JobKind::Join, AboutFile(result, path)));
    emit commandStateChanged();
}

} // namespace kadrune
