// SPDX-License-Identifier: MIT
#include "view/EditHistory.h"

#include <algorithm>
#include <unordered_set>

namespace kadrune {

// Keeps a linear list of undo steps in m_steps, split at m_next: steps before it can be undone,
// steps from it on redone. Push cuts off the redo side and caps the length, Forget takes slots out
// of the steps, Clear empties it all. m_refs has to change along with the list, since Refers
// answers from it without walking the steps. A slot that Push returns may still be named by a step
// that stays, which Refers tells.
bool EditStep::Refers(int slot) const
{
    const auto is = [slot](const auto& x) { return x.slot == slot; };
    return std::any_of(changes.begin(), changes.end(), is) ||
           std::any_of(removed.begin(), removed.end(), is) ||
           std::any_of(added.begin(), added.end(), is);
}

bool SameEdits(const ClipEdits& a, const ClipEdits& b)
{
    return a.level == b.level && a.feedIn == b.feedIn && a.feedOut == b.feedOut &&
           a.skipIn == b.skipIn && a.skipOut == b.skipOut && a.target == b.target;
}

ClipState StateToRestore(const ClipState& wanted, const ClipState& now, bool smoothNow)
{
    ClipState state = wanted;
    state.edits.smoothFades = smoothNow;
    if (state.peak < 0)
        state.peak = now.peak;
    // Loudness belongs to the trimmed region, so a later scan is carried over only if both trims
    // match.
    const bool sameRegion =
        wanted.edits.skipIn == now.edits.skipIn && wanted.edits.skipOut == now.edits.skipOut;
    if (!state.loudness.valid && now.loudness.valid && sameRegion)
        state.loudness = now.loudness;
    return state;
}

void CEditHistory::RowSlots(const EditStep& step, std::vector<int>& out)
{
    for (const auto& place : step.removed)
        out.push_back(place.slot);
    for (const auto& place : step.added)
        out.push_back(place.slot);
}

void CEditHistory::Count(const EditStep& step, int by)
{
    const auto count = [this, by](int slot) {
        // An entry goes when its count reaches zero, because Refers only asks whether the slot has
        // one.
        auto it = m_refs.try_emplace(slot, 0).first;
        if ((it->second += by) <= 0)
            m_refs.erase(it);
    };
    for (const auto& change : step.changes)
        count(change.slot);
    for (const auto& place : step.removed)
        count(place.slot);
    for (const auto& place : step.added)
        count(place.slot);
}

std::vector<int> CEditHistory::Push(EditStep step)
{
    std::vector<int> dropped;
    if (step.Empty())
        return dropped;
    // The redo steps leave m_refs before they are erased; afterwards their slots could no longer
    // be read.
    for (size_t i = m_next; i < m_steps.size(); ++i) {
        RowSlots(m_steps[i], dropped);
        Count(m_steps[i], -1);
    }
    m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_next), m_steps.end());
    Count(step, +1);
    m_steps.push_back(std::move(step));
    if (m_steps.size() > kMaxSteps) {
        RowSlots(m_steps.front(), dropped);
        Count(m_steps.front(), -1);
        m_steps.pop_front();
    }
    m_next = m_steps.size();
    return dropped;
}

void CEditHistory::Forget(const std::vector<int>& which)
{
    const std::unordered_set<int> saved(which.begin(), which.end());
    for (int slot : saved)
        m_refs.erase(slot);
    const auto gone = [&saved](int slot) { return saved.count(slot) != 0; };
    const auto drop = [&gone](auto& list) {
        std::erase_if(list, [&gone](const auto& x) { return gone(x.slot); });
    };
    // Runs backwards so that an erase does not shift the steps still to be visited. With m_next at
    // 2, erasing step 0 moves it to 1, while erasing step 3 leaves it.
    for (size_t i = m_steps.size(); i-- > 0;) {
        EditStep& step = m_steps[i];
        drop(step.changes);
        drop(step.removed);
        drop(step.added);
        if (step.Empty()) {
            m_steps.erase(m_steps.begin() + std::ptrdiff_t(i));
            if (i < m_next)
                --m_next;
        }
    }
}

std::vector<int> CEditHistory::Clear()
{
    std::vector<int> dropped;
    for (const EditStep& step : m_steps)
        RowSlots(step, dropped);
    m_steps.clear();
    m_refs.clear();
    m_next = 0;
    return dropped;
}

bool CEditHistory::Refers(int slot) const
{
    return m_refs.count(slot) != 0;
}

} // namespace kadrune
