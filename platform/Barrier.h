// SPDX-License-Identifier: MIT
// A barrier for a fixed set of threads that meet again and again:
// std::barrier, but on Windows a mutex and a condition variable, as
// libstdc++'s std::barrier there (GCC 12, waits without futexes) can lose a
// wake-up and leave every thread waiting.
#pragma once

#include <cstddef>

#if defined(_WIN32)
#include <condition_variable>
#include <mutex>
#else
#include <barrier>
#endif

namespace kadrune {

#if defined(_WIN32)
class CBarrier {
public:
    explicit CBarrier(std::ptrdiff_t count) : m_count(count), m_left(count) {}
    CBarrier(const CBarrier&) = delete;
    CBarrier& operator=(const CBarrier&) = delete;

    void arrive_and_wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned long long turn = m_turn;
        if (--m_left == 0) {
            m_left = m_count;
            ++m_turn;
            m_turned.notify_all();
            return;
        }
        m_turned.wait(lock, [&] { return m_turn != turn; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turned;
    const std::ptrdiff_t m_count;
    std::ptrdiff_t m_left;
    unsigned long long m_turn = 0;
};
#else
using CBarrier = std::barrier<>;
#endif

} // namespace kadrune
