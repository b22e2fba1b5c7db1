// SPDX-License-Identifier: MIT
#include "Progress.h"

#include "EventLoop.h"

namespace kadrune {

bool CQuietProgress::Step(uint64_t)
{
    if (&GetEventLoop() == &DefaultQueueLoop())
        DefaultQueueLoop().Drain();
    return true;
}

bool CBatchProgress::Begin(const std::string& text, uint64_t total)
{
    // Files without work call no Begin, so look ahead for this one.
    size_t n = m_next;
    while (n < m_paths.size() && m_paths[n] != text)
        ++n;
    if (n < m_paths.size())
        m_next = n + 1;
    // A batch of one shows its path alone, as a single job does.
    const std::string label =
        m_paths.size() < 2 ? text
                           : std::to_string(m_next) + " / " + std::to_string(m_paths.size()) + "  " + text;
    const bool shown = m_window.Begin(label, total);
    m_begun = m_begun || shown;
    return shown && !m_stopped;
}

bool CBatchProgress::Step(uint64_t pos)
{
    if (!m_stopped)
        m_stopped = !m_window.Step(pos);
    return !m_stopped;
}

} // namespace kadrune
