// SPDX-License-Identifier: MIT
#include "Progress.h"

#include "EventLoop.h"

#include <algorithm>
#include <utility>

namespace kadrune {

bool CQuietProgress::Step(uint64_t)
{
    if (&GetEventLoop() == &DefaultQueueLoop())
        DefaultQueueLoop().Drain();
    return true;
}

CBatchProgress::CBatchProgress(IProgress& window, size_t count, std::vector<uint64_t> sizes)
    : m_window(window), m_count(count)
{
    const bool weighed = sizes.size() == m_count;
    m_starts.reserve(m_count + 1);
    uint64_t at = 0;
    for (size_t i = 0; i < m_count; ++i) {
        m_starts.push_back(at);
        at += weighed ? sizes[i] : 1;
    }
    m_starts.push_back(at);
}

bool CBatchProgress::Begin(const std::string& text, uint64_t total)
{
    m_fileTotal = total;
    bool shown;
    if (m_count < 2) {
        // A batch of one shows its text and its own bar, as a single job does.
        shown = m_window.Begin(text, total);
    } else {
        const std::string label =
            std::to_string(m_file + 1) + " / " + std::to_string(m_count) + "  " + text;
        // The same total on the window each time: the bar goes on from where it is.
        shown = m_window.Begin(label, Total());
    }
    m_begun = m_begun || shown;
    return shown && !m_stopped;
}

bool CBatchProgress::Step(uint64_t pos)
{
    uint64_t at = pos;
    if (m_count >= 2) {
        const uint64_t share = m_starts[m_file + 1] - m_starts[m_file];
        const uint64_t done = m_fileTotal ? std::min(pos, m_fileTotal) : 0;
        at = m_starts[m_file] +
             (m_fileTotal ? uint64_t((unsigned __int128)done * share / m_fileTotal) : 0);
    }
    if (!m_stopped)
        m_stopped = !m_window.Step(at);
    return !m_stopped;
}

} // namespace kadrune
