// SPDX-License-Identifier: MIT
// How many files the process may hold open, and a share of them that the
// jobs' pending saves count against, so that a batch of many small files on
// many threads never runs out of descriptors.
#pragma once

#include <cstddef>

namespace kadrune {

// Raises the soft limit on open files to the hard one (at most 65536), as a
// program that holds a batch's files open may; a failure leaves it as it was.
void RaiseOpenFileLimit();

// Descriptors held by the pending saves of every batch of the process.
class CDescriptorTokens {
public:
    CDescriptorTokens() = default;
    explicit CDescriptorTokens(size_t count);
    CDescriptorTokens(CDescriptorTokens&& other) noexcept : m_count(other.m_count) { other.m_count = 0; }
    CDescriptorTokens& operator=(CDescriptorTokens&& other) noexcept;
    ~CDescriptorTokens();

    // Whether count more would still leave three quarters of the soft limit
    // (less a reserve) to everything else: the window, the readers, the
    // lists.
    static bool Room(size_t count);

private:
    size_t m_count = 0;
};

} // namespace kadrune
