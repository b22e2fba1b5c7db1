// SPDX-License-Identifier: MIT
// The commands on the clip list: open, save, copy, play and stop, normalize,
// volume, skip and join. They act on the model's selected rows and ask the
// user through the prompts; the view only routes the mouse to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "view/EditHistory.h"
#include "view/SessionList.h"
#include "wave/WaveFile.h"

class QItemSelectionModel;
class QWidget;

namespace kadrune {

class CClipListModel;
class IJobBridge;
class IProgress;
class IUserPrompts;

// Each file's size in bytes (0 for one that cannot be read).
std::vector<uint64_t> FileSizes(const std::vector<std::string>& paths);

class CClipCommands : public QObject {
    Q_OBJECT

public:
    // owner: the parent of the dialogs the commands open.
    CClipCommands(CClipListModel& model, QItemSelectionModel& selection, IUserPrompts& prompts,
                  QWidget* owner);
    ~CClipCommands() override;

    void SetPrompts(IUserPrompts& prompts) { m_pPrompts = &prompts; }
    IUserPrompts& Prompts() const { return *m_pPrompts; }
    // The jobs the commands run (save, join, export, loudness scans).
    void SetJobs(IJobBridge& jobs) { m_pJobs = &jobs; }
    IJobBridge& Jobs() const { return *m_pJobs; }

    void AddWave(const QString& path);
    // Adds files and the WAV files found one level inside folders, in name
    // order; every failure comes in one message box at the end. With a
    // progress, it steps once per path and the box comes after it ends.
    // Returns the paths newly listed.
    QStringList AddWaves(const QStringList& paths, IProgress* progress = nullptr);
    // Plays the row's clip, whatever is selected.
    void PlayRow(int row);
    // Any listed clip has edits that Save would write.
    bool HasPendingEdits() const;
    bool HasRows() const;
    bool IsItemSelected(int row) const;
    // The selected rows, top to bottom: one walk over the selection's ranges,
    // however many rows they hold.
    std::vector<int> SelectedRows() const;
    // Exactly these rows selected (any order), in one range per run of
    // neighbouring rows.
    void SelectRows(std::vector<int> rows);

    // The clip Play started last; null after Stop, or when its row was saved.
    CWaveFile* Playing() const { return m_pPlaying; }
    // Fades ramp per frame in play, save, export and join, for every listed
    // clip and every clip added later.
    void SetSmoothFades(bool on);
    bool SmoothFades() const { return m_bSmoothFades; }
    // The same as the user's command: a step of the history.
    void ToggleSmoothFades(bool on);

    // Undo and Redo of pending edits (view/UndoCommands.cpp).
    bool OnUpdateEditUndo() const { return m_history.CanUndo(); }
    bool OnUpdateEditRedo() const { return m_history.CanRedo(); }
    const CEditHistory& History() const { return m_history; }
    // Lists a session's files with their edits, as one step; a file changed
    // since the session was written is listed without edits, and one box
    // names each such file and why. False when the file is no session.
    // restoring: the session is a window's autosave, and the box about the
    // files that changed speaks of that.
    bool OpenSession(const QString& path, bool restoring = false);
    // Writes the list and its edits; a failure is shown. False then.
    bool SaveSession(const QString& path);
    // The hashes sessions need, shared with the autosave.
    const std::shared_ptr<CIdentityCache>& Identities() const { return m_identities; }

    // The list starts again (New): no step can come back.
    void ClearHistory();
    // Every change of pending edits between BeginStep and the matching
    // EndStep is one step; they nest, and the outermost pair pushes it.
    // slots: the clips the command may change.
    void BeginStep(const std::vector<int>& which);
    void EndStep();

    bool OnUpdateWavePlay() const;
    bool OnUpdateWaveStop() const;

public slots:
    void OnFileOpen();
    void OnFileSave();
    void OnEditCopy();
    void OnWavePlay();
    void OnWaveStop();
    void OnWaveNormalize();
    void OnWaveVolume();
    void OnWaveSkip();
    void OnWaveJoin();
    // Takes the selected rows off the list; their files are left alone.
    void OnEditDelete();
    void OnEditUndo();
    void OnEditRedo();
    // The session chooser, then OpenSession or SaveSession (view/SessionCommands.cpp).
    void OnFileOpenSession();
    void OnFileSaveSession();
    // Scans the selected rows that have no loudness yet (view/LoudnessCommands.cpp).
    void OnWaveMeasure();
    // Loudness Normalize: the dialog, a scan of what is not measured yet,
    // then each row's level (or the album's one level).
    void OnWaveLoudnessNormalize();
    // The dialog, then each selected row's trims from its silence, under one
    // progress window (view/TrimSilenceCommands.cpp).
    void OnWaveTrimSilence();
    // Convert Format: the delivery format of the selected rows, a pending
    // edit (view/ConvertCommands.cpp).
    void OnWaveConvert();

signals:
    // Play or Stop may have changed their enabling.
    void commandStateChanged();
    // Undo or Redo changed the smooth-fades choice.
    void smoothFadesChanged(bool on);
    // Pending edits or the rows changed: a step was pushed, undone or
    // redone, or a save took rows off.
    void editsChanged();
    // What a command ended with, for the status bar ("3 files saved").
    void statusMessage(const QString& text);

private:
    struct Listed;
    Listed ListedNow() const;
    bool AddWave(const QString& path, Listed& listed);
    // Lists each file; the slot of each one newly listed, -1 for the others.
    std::vector<int> ListEach(const QStringList& paths);

    // Runs a dialog for each of the slots still listed, in turn, as one
    // series: a file changed since it was listed is refused (its reason goes
    // into `refused`) before its dialog opens; `changed` hears of each row
    // the dialog ran on; kCancelRest ends the series.
    template <typename Run, typename Changed>
    void ForEachInSeries(const std::vector<int>& picked, QStringList& refused, Run run,
                         Changed changed);
    bool StillAsListed(const CWaveFile& clip, QStringList& refused) const;
    // The selected rows' slots and clips, in row order, as they are now.
    struct SelectedClips {
        std::vector<int> rowSlots;
        std::vector<CWaveFile*> clips;
    };
    SelectedClips SelectedClipsNow() const;
    void StopPlaying();
    // Applies a step's states, rows and smooth fades, back or forth.
    void ApplyStep(const EditStep& step, bool undo);
    // Deletes the clips of those slots that are off the list and that no
    // step needs any more.
    void ReleaseClips(const std::vector<int>& which);
    // Shown at once, or kept for one box while a batch collects them.
    void Report(const QString& text);
    void ShowCollected(const QStringList& texts);
    // Scans each slot's clip that has no loudness yet, under one progress
    // window; failures go into `failures`. False when the user cancelled.
    bool MeasureSlots(const std::vector<int>& picked, QStringList& failures);
    void ApplyLoudnessLevels(const std::vector<int>& picked, double target, double ceiling,
                             QStringList& failures);
    void ApplyAlbumLevel(const std::vector<int>& picked, double target, double ceiling,
                         QStringList& failures);

    CClipListModel& m_model;
    QItemSelectionModel& m_selection;
    IUserPrompts* m_pPrompts;
    IJobBridge* m_pJobs;
    QWidget* m_pOwner;
    CWaveFile* m_pPlaying = nullptr;
    QStringList* m_pCollect = nullptr;
    bool m_bSmoothFades = false;
    CEditHistory m_history;
    std::shared_ptr<CIdentityCache> m_identities = std::make_shared<CIdentityCache>();
    // The step being recorded: the states before, by slot, and the rows added.
    int m_stepDepth = 0;
    std::vector<std::pair<int, ClipState>> m_stepBefore;
    std::vector<int> m_stepAdded;
    std::vector<bool> m_stepTaken; // by slot: its state before is in m_stepBefore
    EditStep m_step;
};

// Records one step for as long as it lives.
class CStepScope {
public:
    CStepScope(CClipCommands& commands, const std::vector<int>& which) : m_commands(commands)
    {
        m_commands.BeginStep(which);
    }
    ~CStepScope() { m_commands.EndStep(); }
    CStepScope(const CStepScope&) = delete;
    CStepScope& operator=(const CStepScope&) = delete;

private:
    CClipCommands& m_commands;
};

} // namespace kadrune
