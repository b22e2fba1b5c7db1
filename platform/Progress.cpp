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
    // A batch of one shows its text alone, as a single job does.
    const std::string label =
        m_count < 2 ? text
                    : std::to_string(m_file + 1) + " / " + std::to_string(m_count) + "  " + text;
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
