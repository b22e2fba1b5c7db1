// SPDX-License-Identifier: MIT
#include "Dither.h"

namespace kadrune {

const double kShapeFilter[kShapeTaps] = {2.412, -3.370, 3.937, -4.174, 3.353,
                                         -2.205, 1.281, -0.569, 0.0847};

void CNoise::Seed(uint64_t seed)
{
    for (uint64_t& s : m_s) {
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        s = z ^ (z >> 31);
    }
}

bool ShapesAt(uint32_t rate)
{
    return rate == 44100 || rate == 48000;
}

uint64_t DitherSeed(const std::string& path, uint64_t dataSize)
{
    const size_t slash = path.find_last_of('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    for (size_t i = from; i < path.size(); ++i)
        mix(uint8_t(path[i]));
    for (int b = 0; b < 8; ++b)
        mix(uint8_t(dataSize >> (8 * b)));
    return h;
}

} // namespace kadrune
