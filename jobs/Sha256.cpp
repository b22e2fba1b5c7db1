// SPDX-License-Identifier: MIT
#include "Sha256.h"

#include <nettle/sha2.h>

namespace kadrune {

struct CSha256::State {
    sha256_ctx ctx;
};

CSha256::CSha256() : m_state(std::make_unique<State>())
{
    sha256_init(&m_state->ctx);
}

CSha256::~CSha256() = default;

void CSha256::Add(const void* data, size_t size)
{
    sha256_update(&m_state->ctx, size, static_cast<const uint8_t*>(data));
}

std::array<uint8_t, 32> CSha256::Finish()
{
    std::array<uint8_t, 32> out;
    sha256_digest(&m_state->ctx, out.size(), out.data());
    return out;
}

std::string CSha256::FinishHex()
{
    const auto d = Finish();
    return Hex(d.data(), d.size());
}

std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

} // namespace kadrune
