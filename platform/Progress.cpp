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

CBatchProgress::CBatchProgress(IProgress& window, std::vector<std::string> paths,
                               std::vector<uint64_t> sizes)
    : m_window(window), m_paths(std::move(paths))
{
    const bool weighed = sizes.size() == m_paths.size();
    m_starts.reserve(m_paths.size() + 1);
    uint64_t at = 0;
    for (size_t i = 0; i < m_paths.size(); ++i) {
        m_starts.push_back(at);
        at += weighed ? sizes[i] : 1;
    }
    m_starts.push_back(at);
}

bool CBatchProgress::Begin(const std::string& text, uint64_t total)
{
    // Files without work call no Begin, so look ahead for this one.
    size_t n = m_next;
    while (n < m_paths.size() && m_paths[n] != text)
        ++n;
    if (n < m_paths.size()) {
        m_next = n + 1;
        m_current = n;
    }
    m_fileTotal = total;
    bool shown;
    if (m_paths.size() < 2) {
        // A batch of one shows its path and its own bar, as a single job does.
        shown = m_window.Begin(text, total);
    } else {
        const std::string label =
            std::to_string(m_next) + " / " + std::to_string(m_paths.size()) + "  " + text;
        // The same total on the window each time: the bar goes on from where it is.
        shown = m_window.Begin(label, Total());
    }
    m_begun = m_begun || shown;
    return shown && !m_stopped;
}

bool CBatchProgress::Step(uint64_t pos)
{
    uint64_t at = pos;
    if (m_paths.size() >= 2) {
        const uint64_t share = m_starts[m_current + 1] - m_starts[m_current];
        const uint64_t done = m_fileTotal ? std::min(pos, m_fileTotal) : 0;
        at = m_starts[m_current] +
             (m_fileTotal ? uint64_t((unsigned __int128)done * share / m_fileTotal) : 0);
    }
    if (!m_stopped)
        m_stopped = !m_window.Step(at);
    return !m_stopped;
}

} // namespace kadrune
