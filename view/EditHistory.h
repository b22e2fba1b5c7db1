// SPDX-License-Identifier: MIT
// Undo and Redo of pending edits. A step is what one command changed: the
// clips' states before and after, the rows it took off or added, and the
// smooth-fades choice. Clips of rows taken off stay in their which while a
// step can still bring them back.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "view/ClipListModel.h"
#include "wave/WaveFile.h"

namespace kadrune {

struct EditStep {
    struct Change {
        int slot = -1;
        ClipState before, after;
    };
    std::vector<Change> changes;
    std::vector<CClipListModel::RowPlace> removed; // top to bottom, as they stood
    std::vector<CClipListModel::RowPlace> added;   // top to bottom, as they stood
    std::optional<bool> smoothBefore;              // toggled from this

    bool Empty() const
    {
        return changes.empty() && removed.empty() && added.empty() && !smoothBefore;
    }
    bool Refers(int slot) const;
};

// Edits that Undo and Redo compare: the smooth-fades choice is the
// window's, not the clip's, so it is left out.
bool SameEdits(const ClipEdits& a, const ClipEdits& b);

// The state to put on a clip when a step goes back to `wanted`: its edits
// and note, with the smooth-fades choice of now, the peak if it was measured
// since (the file is the same), and a scan made since when the region is the
// one wanted.
ClipState StateToRestore(const ClipState& wanted, const ClipState& now, bool smoothNow);

class CEditHistory {
public:
    // Older steps than this many are forgotten.
    static constexpr size_t kMaxSteps = 500;

    // A new step; the steps that could be redone are gone. Returns the which
    // whose rows the dropped steps took off or added: their clips may be
    // needed no more.
    std::vector<int> Push(EditStep step);
    bool CanUndo() const { return m_next > 0; }
    bool CanRedo() const { return m_next < m_steps.size(); }
    // The step to undo, or to redo; the position moves past it.
    const EditStep& TakeUndo() { return m_steps[--m_next]; }
    const EditStep& TakeRedo() { return m_steps[m_next++]; }
    // A save replaced these which' files: no step speaks of them any more.
    void Forget(const std::vector<int>& which);
    // Returns the slots of the rows the steps took off or added.
    std::vector<int> Clear();
    size_t Size() const { return m_steps.size(); }
    // Any step refers to the slot.
    bool Refers(int slot) const;

private:
    static void RowSlots(const EditStep& step, std::vector<int>& out);
    // Counts the step's mentions of each slot in or out of m_refs.
    void Count(const EditStep& step, int by);
    std::deque<EditStep> m_steps;
    std::unordered_map<int, int> m_refs; // slot: how often the steps name it
    size_t m_next = 0; // steps before it are done
};

} // namespace kadrune
