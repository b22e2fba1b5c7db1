// SPDX-License-Identifier: MIT
// CSha256 on Windows: the system's own SHA-256 (CNG, bcrypt.dll), which uses
// the processor's SHA instructions where it has them.
#include "Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>

namespace kadrune {

struct CSha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

BCRYPT_ALG_HANDLE Algorithm()
{
    // Opened once for the process; the handle is safe to share between threads.
    static BCRYPT_ALG_HANDLE alg = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
            throw std::runtime_error("SHA-256 is not available (BCryptOpenAlgorithmProvider)");
        return h;
    }();
    return alg;
}

} // namespace

CSha256::CSha256() : m_state(std::make_unique<State>())
{
    if (BCryptCreateHash(Algorithm(), &m_state->hash, nullptr, 0, nullptr, 0, 0) < 0)
        throw std::runtime_error("SHA-256 is not available (BCryptCreateHash)");
}

CSha256::~CSha256()
{
    if (m_state->hash)
        BCryptDestroyHash(m_state->hash);
}

void CSha256::Add(const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ULONG n = size > 0x40000000 ? 0x40000000 : ULONG(size);
        BCryptHashData(m_state->hash, const_cast<PUCHAR>(p), n, 0);
        p += n;
        size -= n;
    }
}

std::array<uint8_t, 32> CSha256::Finish()
{
    std::array<uint8_t, 32> out{};
    BCryptFinishHash(m_state->hash, out.data(), ULONG(out.size()), 0);
    return out;
}

} // namespace kadrune
