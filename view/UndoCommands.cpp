// SPDX-License-Identifier: MIT
// Undo and Redo: the steps each edit command records, and putting them back.
#include <algorithm>

#include <QItemSelectionModel>

#include "view/ClipCommands.h"
#include "view/ClipListModel.h"

namespace kadrune {

void CClipCommands::BeginStep(const std::vector<int>& which)
{
    if (m_stepDepth++ == 0) {
        m_stepBefore.clear();
        m_stepAdded.clear();
        m_stepTaken.assign(size_t(m_model.SlotCapacity()), false);
        m_step = EditStep{};
    }
    // A nested scope may name a slot again: its state before is the outer one's.
    for (int slot : which) {
        const CWaveFile* clip = m_model.ClipAt(slot);
        if (!clip)
            continue;
        if (size_t(slot) >= m_stepTaken.size())
            m_stepTaken.resize(size_t(slot) + 1, false); // slots added since the step began
        if (m_stepTaken[size_t(slot)])
            continue;
        m_stepTaken[size_t(slot)] = true;
        m_stepBefore.emplace_back(slot, clip->State());
    }
}

void CClipCommands::EndStep()
{
    if (--m_stepDepth > 0)
        return;
    for (const auto& [slot, before] : m_stepBefore) {
        const CWaveFile* clip = m_model.ClipAt(slot);
        if (clip && !SameEdits(before.edits, clip->Edits()))
            m_step.changes.push_back({slot, before, clip->State()});
    }
    if (!m_stepAdded.empty())
        m_step.added = m_model.PlacesOf(m_stepAdded);
    m_stepBefore.clear();
    m_stepAdded.clear();
    if (m_step.Empty())
        return;
    ReleaseClips(m_history.Push(std::move(m_step)));
    m_step = EditStep{};
    emit editsChanged();
}

void CClipCommands::ToggleSmoothFades(bool on)
{
    if (on == m_bSmoothFades)
        return;
    CStepScope step(*this, {});
    m_step.smoothBefore = m_bSmoothFades;
    SetSmoothFades(on);
}

void CClipCommands::ClearHistory()
{
    // The clips of rows taken off stay in their slots, as New keeps every
    // slot's clip.
    m_history.Clear();
    emit editsChanged();
}

void CClipCommands::ReleaseClips(const std::vector<int>& which)
{
    for (int slot : which)
        if (m_model.ClipAt(slot) && !m_model.ListedClip(slot) && !m_history.Refers(slot))
            m_model.DeleteClip(slot);
}

void CClipCommands::OnEditUndo()
{
    if (m_history.CanUndo())
        ApplyStep(m_history.TakeUndo(), true);
}

void CClipCommands::OnEditRedo()
{
    if (m_history.CanRedo())
        ApplyStep(m_history.TakeRedo(), false);
}

void CClipCommands::ApplyStep(const EditStep& step, bool undo)
{
    if (step.smoothBefore) {
        const bool on = undo ? *step.smoothBefore : !*step.smoothBefore;
        SetSmoothFades(on);
        emit smoothFadesChanged(on);
    }
    std::vector<int> touched;
    for (const EditStep::Change& change : step.changes) {
        CWaveFile* clip = m_model.ClipAt(change.slot);
        if (!clip)
            continue;
        clip->Restore(StateToRestore(undo ? change.before : change.after, clip->State(),
                                     m_bSmoothFades));
        m_model.ClipChanged(m_model.FindSlot(change.slot));
        touched.push_back(change.slot);
    }
    // Rows go off first and come back last, so the places given hold.
    const auto slotsOf = [](const std::vector<CClipListModel::RowPlace>& places) {
        std::vector<int> which;
        for (const auto& place : places)
            which.push_back(place.slot);
        return which;
    };
    const std::vector<CClipListModel::RowPlace>& leaving = undo ? step.added : step.removed;
    const std::vector<CClipListModel::RowPlace>& coming = undo ? step.removed : step.added;
    const std::vector<int> leavingSlots = slotsOf(leaving);
    for (int slot : leavingSlots)
        if (m_pPlaying && m_model.ClipAt(slot) == m_pPlaying)
            StopPlaying();
    m_model.RemoveRowsOf(leavingSlots);
    m_model.PutBack(coming);
    for (const auto& place : coming)
        touched.push_back(place.slot);

    // What came back, or changed, is selected, so the user sees it.
    if (!touched.empty()) {
        std::vector<int> rows;
        rows.reserve(touched.size());
        for (int slot : touched)
            if (const int r = m_model.FindSlot(slot); r >= 0)
                rows.push_back(r);
        if (!rows.empty())
            SelectRows(std::move(rows));
    }
    emit editsChanged();
    emit commandStateChanged();
}

} // namespace kadrune
