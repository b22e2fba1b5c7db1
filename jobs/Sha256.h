// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4), for the identity of a listed file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kadrune {

class CSha256 {
public:
    CSha256();
    void Add(const void* data, size_t size);
    std::array<uint8_t, 32> Finish();
    // Lower-case hex of Finish().
    std::string FinishHex();

private:
    void Block(const uint8_t* p);
    uint32_t m_h[8];
    uint8_t m_buf[64];
    size_t m_used = 0;
    uint64_t m_total = 0;
};

} // namespace kadrune
