// SPDX-License-Identifier: MIT
// The loudness commands of the list: Measure loudness and Loudness
// Normalize. The scans run in the jobs layer through the progress window.
#include <memory>
#include <string>

#include <QDialog>
#include <QDir>
#include <QFile>

#include "dialogs/JobBridge.h"
#include "dialogs/LoudnessDlg.h"
#include "dialogs/UserPrompts.h"
#include "jobs/MeasurePool.h"
#include "res/Texts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"

namespace kadrune {

namespace {

// "Could not measure", then the file and the reason, as the other
// commands put their failures.
QString MeasureFailure(const CWaveFile& clip, const Result& r)
{
    std::string reason = r.Reason();
    if (reason.empty())
        reason = r.status == Status::EmptyRegion ? texts::kMeasureEmpty
                                                 : FailureMessage(Job::Open, r);
    return texts::Tr(texts::kMeasureFailed) + QLatin1Char('\n') +
           QDir::toNativeSeparators(QFile::decodeName(clip.Path().c_str())) +
           QStringLiteral(": ") + QString::fromStdString(reason);
}

} // namespace

bool CClipCommands::MeasureSlots(const std::vector<int>& picked, QStringList& failures)
{
    std::vector<int> todo;
    std::vector<uint64_t> sizes; // as listed: a stat of each file would stall a long list
    for (int slot : picked) {
        CWaveFile* clip = m_model.ListedClip(slot);
        if (!clip || clip->Loudness().valid)
            continue;
        // The scan reads through the clip's file handle.
        if (clip == m_pPlaying)
            StopPlaying();
        todo.push_back(slot);
        sizes.push_back(clip->Identity().fileSize);
    }
    if (todo.empty())
        return true;
    // One window for the whole selection, counting "n / N" as Save does.
    std::unique_ptr<IProgress> window = Prompts().CreateProgress(m_pOwner);
    CBatchProgress batch(*window, todo.size(), std::move(sizes));
    if (const unsigned workers = Jobs().MeasureWorkers(); workers > 1 && todo.size() > 1) {
        // The rows' files on the cores; the window, its Cancel and the rows
        // stay on this thread.
        std::vector<MeasureItem> items;
        for (int slot : todo)
            items.emplace_back().snapshot = m_model.ClipAt(slot)->Snapshot();
        IJobBridge& jobs = Jobs();
        MeasureTurns turns;
        turns.begin = [&](size_t i) { batch.BeginFile(i); };
        turns.done = [&](size_t i) {
            CWaveFile* clip = m_model.ClipAt(todo[i]);
            const MeasureItem& item = items[i];
            if (!clip)
                return; // gone while the window pumped
            const ClipSnapshot now = clip->Snapshot();
            // Trimmed again meanwhile: the figures are of another region.
            if (item.result && now.edits.skipIn == item.snapshot.edits.skipIn &&
                now.edits.skipOut == item.snapshot.edits.skipOut)
                clip->SetLoudness(item.figures);
            else if (!item.result)
                failures.append(MeasureFailure(*clip, item.result));
            m_model.LoudnessChanged(m_model.FindSlot(todo[i]));
        };
        return MeasureInTurn(items, workers, batch, turns,
                             [&jobs](const ClipSnapshot& s, IProgress& p, LoudnessInfo& out) {
                                 return jobs.MeasureSnapshotOnWorker(s, p, out);
                             }) &&
               !batch.Stopped();
    }
    for (size_t i = 0; i < todo.size(); ++i) {
        const int slot = todo[i];
        CWaveFile* clip = m_model.ListedClip(slot);
        if (!clip)
            continue; // gone while the window pumped
        batch.BeginFile(i);
        const Result r = Jobs().MeasureClip(*clip, batch);
        // The job's pump may have moved the rows.
        m_model.LoudnessChanged(m_model.FindSlot(slot));
        if (r.status == Status::Cancelled || batch.Stopped())
            return false; // the clips after it are not touched
        if (!r)
            failures.append(MeasureFailure(*clip, r));
    }
    return true;
}

void CClipCommands::OnWaveMeasure()
{
    QStringList failures;
    MeasureSlots(SelectedClipsNow().rowSlots, failures);
    emit commandStateChanged();
    ShowCollected(failures);
}

void CClipCommands::ApplyLoudnessLevels(const std::vector<int>& picked, double target,
                                        double ceiling, QStringList& failures)
{
    if (!MeasureSlots(picked, failures))
        return; // cancelled: every level stays
    // Each level is checked on the region as it will be written.
    std::unique_ptr<IProgress> window;
    for (int slot : picked) {
        CWaveFile* clip = m_model.ListedClip(slot);
        if (!clip || !clip->Loudness().valid)
            continue;
        if (clip == m_pPlaying)
            StopPlaying();
        if (!window)
            window = Prompts().CreateProgress(m_pOwner);
        LoudnessNote note;
        LoudnessInfo written;
        const Result r = Jobs().TargetLevelFor(*clip, target, ceiling, *window, note.result, written);
        if (r.status == Status::Cancelled)
            return; // this clip and the later ones keep their levels
        if (!r) {
            failures.append(MeasureFailure(*clip, r));
            continue;
        }
        note.set = true;
        note.target = target;
        note.ceiling = ceiling;
        note.why = NoLoudnessReason(written);
        if (!SetsLevel(note.result.limit))
            note.result.level = clip->Level();
        clip->SetLevelWithNote(note.result.level, note);
        m_model.NoteChanged(m_model.FindSlot(slot));
    }
}

void CClipCommands::ApplyAlbumLevel(const std::vector<int>& picked, double target,
                                    double ceiling, QStringList& failures)
{
    std::vector<CWaveFile*> clips;
    for (int slot : picked)
        if (CWaveFile* clip = m_model.ListedClip(slot)) {
            if (clip == m_pPlaying)
                StopPlaying();
            clips.push_back(clip);
        }
    TargetLevel album;
    Result r;
    {
        std::unique_ptr<IProgress> progress = Prompts().CreateProgress(m_pOwner);
        r = Jobs().AlbumLevel(clips, target, ceiling, *progress, album);
    }
    for (int slot : picked)
        m_model.LoudnessChanged(m_model.FindSlot(slot));
    if (r.status == Status::Cancelled)
        return;
    if (!r) {
        // The scan stops at the failing clip: the first not measured that
        // has a region to measure.
        for (CWaveFile* clip : clips)
            if (!clip->Loudness().valid && clip->RegionLength() >= clip->Format().nBlockAlign) {
                failures.append(MeasureFailure(*clip, r));
                return;
            }
        failures.append(texts::Tr(texts::kMeasureFailed) + QLatin1Char('\n') +
                        QString::fromStdString(r.Reason()));
        return;
    }
    for (int slot : picked) {
        CWaveFile* clip = m_model.ListedClip(slot);
        if (!clip || !clip->Loudness().valid)
            continue; // nothing to measure in it: left as it is
        LoudnessNote note;
        note.set = true;
        note.album = true;
        note.target = target;
        note.ceiling = ceiling;
        note.result = album;
        if (!SetsLevel(album.limit)) {
            note.result.level = clip->Level();
            note.why = NoLoudnessReason(clip->Loudness());
            if (note.why.empty() && album.limit == LevelLimit::NotFinite)
                note.why = "NaN or infinite samples in another clip of the album";
        } else {
            // The figures this clip will have at the album's level.
            note.result.loudness = LoudnessAtLevel(clip->Loudness(), album.level);
            note.result.truePeak = TruePeakDbAtLevel(clip->Loudness(), album.level);
        }
        clip->SetLevelWithNote(note.result.level, note);
        m_model.NoteChanged(m_model.FindSlot(slot));
    }
}

void CClipCommands::OnWaveLoudnessNormalize()
{
    const std::vector<int> picked = SelectedClipsNow().rowSlots;
    if (picked.empty())
        return;
    CLoudnessDlg dlg(m_pOwner);
    dlg.LoadSettings();
    if (Prompts().ExecLoudnessDlg(dlg) != QDialog::Accepted)
        return;
    QStringList failures;
    {
        CStepScope step(*this, picked);
        if (dlg.m_bAlbum)
            ApplyAlbumLevel(picked, dlg.m_dTarget, dlg.m_dCeiling, failures);
        else
            ApplyLoudnessLevels(picked, dlg.m_dTarget, dlg.m_dCeiling, failures);
    }
    emit commandStateChanged();
    ShowCollected(failures);
}

} // namespace kadrune
