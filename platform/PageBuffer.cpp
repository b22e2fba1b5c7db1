// SPDX-License-Identifier: MIT
#include "PageBuffer.h"

#include <sys/mman.h>
#include <utility>

namespace kadrune {

CPageBuffer::CPageBuffer(size_t bytes)
{
    if (bytes == 0)
        return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    m_data = p;
    m_size = bytes;
}

CPageBuffer::~CPageBuffer()
{
    if (m_data)
        munmap(m_data, m_size);
}

CPageBuffer::CPageBuffer(CPageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CPageBuffer& CPageBuffer::operator=(CPageBuffer&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace kadrune
