// SPDX-License-Identifier: MIT
// SHA-256, for the identity of a listed file and the digests of journals:
// nettle's, which uses the processor's SHA instructions where it has them
// (Windows: the system's, jobs/Sha256Bcrypt.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kadrune {

class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;
    void Add(const void* data, size_t size);
    std::array<uint8_t, 32> Finish();
    // Lower-case hex of Finish().
    std::string FinishHex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Lower-case hex of bytes.
std::string Hex(const uint8_t* bytes, size_t size);

} // namespace kadrune
