// SPDX-License-Identifier: MIT
#include "PageBuffer.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace kadrune {

// Maps pages straight from the system and unmaps them on destruction or when a move assignment
// replaces them. A null m_data means nothing is owned, and both places that unmap test it first.
CPageBuffer::CPageBuffer(size_t bytes)
{
    if (bytes == 0)
        return;
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!p)
        return;
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null, so a null test would miss it.
    if (p == MAP_FAILED)
        return;
#endif
    m_data = p;
    m_size = bytes;
}

namespace {

void Unmap(void* data, size_t size)
{
#if defined(_WIN32)
    (void)size;
    VirtualFree(data, 0, MEM_RELEASE);
#else
    munmap(data, size);
#endif
}

} // namespace

CPageBuffer::~CPageBuffer()
{
    if (m_data)
        Unmap(m_data, m_size);
}

CPageBuffer::CPageBuffer(CPageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CPageBuffer& CPageBuffer::operator=(CPageBuffer&& other) noexcept
{
    // Without this test, a self-move would unmap the pages and leave m_data pointing at them.
    if (this != &other) {
        if (m_data)
            Unmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace kadrune
