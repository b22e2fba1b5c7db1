// SPDX-License-Identifier: MIT
// Dither for fewer bits: a deterministic generator seeded per file, TPDF of
// +-1 LSB, and its noise-shaped form.
#pragma once

#include <cstdint>
#include <string>

#include "wave/TargetFormat.h"

namespace kadrune {

// xoshiro256** seeded through splitmix64: the same seed, the same noise.
class CNoise {
public:
    explicit CNoise(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next()
    {
        const uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
        const uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = Rotl(m_s[3], 45);
        return result;
    }
    // Uniform in [0, 1), 53 bits.
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
    // The difference of two uniforms: triangular on (-1, 1), in LSB.
    double Tpdf() { return Uniform() - Uniform(); }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_s[4] = {};
};

// The noise shaping filter: Lipshitz, Vanderkooy and Wannamaker's 9-tap
// E-weighted error feedback ("Minimally audible noise shaping", JAES 1991),
// made for 44.1 kHz and used at 48 kHz too, where its dip moves up 9%.
constexpr int kShapeTaps = 9;
extern const double kShapeFilter[kShapeTaps];
// Whether Shaped shapes at this rate (else it is plain TPDF).
bool ShapesAt(uint32_t rate);

// The seed of a file's dither: FNV-1a of its name without the folder, then
// its data size, so that a re-run (anywhere) writes the same bytes.
uint64_t DitherSeed(const std::string& path, uint64_t dataSize);

} // namespace kadrune
