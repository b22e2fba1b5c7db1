// SPDX-License-Identifier: MIT
// The hex form, the same whichever library hashes.
#include "Sha256.h"

namespace kadrune {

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
