// SPDX-License-Identifier: MIT
// A large scratch buffer of whole pages mapped for it alone and handed back
// to the system when it goes, so that what a worker held does not stay in
// the process after it (the allocator keeps freed blocks of this size).
#pragma once

#include <cstddef>

namespace kadrune {

class CPageBuffer {
public:
    CPageBuffer() = default;
    // Zero-filled; empty (Data() null) when the system refuses the pages.
    explicit CPageBuffer(size_t bytes);
    ~CPageBuffer();
    CPageBuffer(CPageBuffer&& other) noexcept;
    CPageBuffer& operator=(CPageBuffer&& other) noexcept;
    CPageBuffer(const CPageBuffer&) = delete;
    CPageBuffer& operator=(const CPageBuffer&) = delete;

    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace kadrune
