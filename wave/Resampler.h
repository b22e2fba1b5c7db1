// SPDX-License-Identifier: MIT
// Sample-rate conversion through libsoxr: its very-high-quality recipe
// (28-bit precision, about 170 dB of stop band), linear phase, the pass band
// flat to 95% of the lower rate's Nyquist frequency (as sox's "rate -v"),
// one thread, so the same input always gives the same output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct soxr;

namespace kadrune {

class CResampler {
public:
    CResampler() = default;
    ~CResampler();
    CResampler(const CResampler&) = delete;
    CResampler& operator=(const CResampler&) = delete;

    // false with libsoxr's reason.
    bool Open(uint32_t from, uint32_t to, unsigned channels, std::string* why);
    // Takes up to inFrames interleaved frames (null: the end, flushing what
    // is held) and gives up to outFrames; *used is the input taken.
    size_t Process(const double* in, size_t inFrames, size_t* used, double* out, size_t outFrames);

private:
    ::soxr* m_soxr = nullptr;
};

} // namespace kadrune
