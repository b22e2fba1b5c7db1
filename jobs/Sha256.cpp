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

// Defaulted here, where State is complete, because unique_ptr needs that to delete it.
CSha256::~CSha256() = default;

void CSha256::Add(const void* data, size_t size)
{
    sha256_update(&m_state->ctx, size, static_cast<const uint8_t*>(data));
}

std::array<uint8_t, 32> CSha256::Finish()
{
    std::array<uint8_t, 32> out;
    // nettle also resets the context here, so a later Add starts a new message.
    sha256_digest(&m_state->ctx, out.size(), out.data());
    return out;
}

} // namespace kadrune
