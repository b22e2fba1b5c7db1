// SPDX-License-Identifier: MIT
#include "Descriptors.h"

#include <algorithm>
#include <atomic>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace kadrune {

namespace {

std::atomic<size_t> g_held{0};

#if defined(_WIN32)
// The C runtime's descriptors (one over each file's handle) go up to 2048.
size_t SoftLimit()
{
    return 2048;
}
#else
size_t SoftLimit()
{
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return 1024;
    return size_t(rl.rlim_cur);
}
#endif

} // namespace

void RaiseOpenFileLimit()
{
#if !defined(_WIN32)
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return;
    const rlim_t want = rl.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(rl.rlim_max, 65536);
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < want) {
        rl.rlim_cur = want;
        (void)setrlimit(RLIMIT_NOFILE, &rl);
    }
#endif
}

CDescriptorTokens::CDescriptorTokens(size_t count) : m_count(count)
{
    g_held += count;
}

CDescriptorTokens& CDescriptorTokens::operator=(CDescriptorTokens&& other) noexcept
{
    if (this != &other) {
        g_held -= m_count;
        m_count = other.m_count;
        other.m_count = 0;
    }
    return *this;
}

CDescriptorTokens::~CDescriptorTokens()
{
    g_held -= m_count;
}

bool CDescriptorTokens::Room(size_t count)
{
    const size_t soft = SoftLimit();
    const size_t budget = soft > 64 ? (soft - 32) / 4 * 3 : 16;
    return g_held + count <= budget;
}

} // namespace kadrune
