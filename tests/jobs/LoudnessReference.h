// SPDX-License-Identifier: MIT
// libebur128 on the files a job wrote: the samples read from the file's own
// chunks here, in the test, and handed to the reference as they are.
#pragma once

#include <cstring>
#include <ebur128.h>
#include <filesystem>
#include <string>
#include <vector>

#include "support/WavBuilder.h"

namespace kadrune::test {

struct ReferenceFigures {
    double integrated = 0; // LUFS
    double truePeakDb = 0; // dBTP, the highest channel's
    double seconds = 0;
};

// A written file's samples as doubles, 1.0 = full scale (PCM 8 to 32 bits,
// float 32 and 64; plain or EXTENSIBLE headers), channels interleaved.
struct ReferenceSamples {
    unsigned channels = 0, rate = 0;
    std::vector<double> x;
};

inline ReferenceSamples ReadForReference(const std::filesystem::path& path)
{
    const Bytes file = ReadAll(path);
    ReferenceSamples out;
    auto u16 = [&](size_t at) { return unsigned(file[at]) | unsigned(file[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    unsigned tag = 0, bits = 0, align = 0;
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string id(reinterpret_cast<const char*>(&file[at]), 4);
        const size_t size = u32(at + 4), body = at + 8;
        if (id == "fmt ") {
            tag = u16(body);
            out.channels = u16(body + 2);
            out.rate = u32(body + 4);
            align = u16(body + 12);
            bits = u16(body + 14);
            if (tag == 0xFFFE)
                tag = u16(body + 24);
        } else if (id == "data") {
            const size_t end = std::min(file.size(), body + size);
            const unsigned bytes = bits / 8;
            for (size_t f = body; f + align <= end; f += align)
                for (unsigned c = 0; c < out.channels; ++c) {
                    const uint8_t* p = &file[f + c * bytes];
                    double v = 0;
                    if (tag == 3 && bits == 32) {
                        float x;
                        std::memcpy(&x, p, 4);
                        v = x;
                    } else if (tag == 3) {
                        std::memcpy(&v, p, 8);
                    } else if (bits == 8) {
                        v = (double(p[0]) - 128.0) / 128.0;
                    } else {
                        int64_t s = 0;
                        for (unsigned b = 0; b < bytes; ++b)
                            s |= int64_t(p[b]) << (8 * b);
                        s = (s << (64 - bits)) >> (64 - bits);
                        v = double(s) / double(int64_t(1) << (bits - 1));
                    }
                    out.x.push_back(v);
                }
            break;
        }
        at = body + size + (size & 1);
    }
    return out;
}

// libebur128's integrated loudness of the files together (one file: its
// own) and their highest true peak; positions: libebur128's channel of each
// channel, empty for its default.
inline ReferenceFigures ReferenceOf(const std::vector<std::filesystem::path>& paths,
                                    const std::vector<int>& positions = {})
{
    std::vector<ebur128_state*> states;
    ReferenceFigures r;
    r.truePeakDb = -HUGE_VAL;
    double peak = 0;
    for (const auto& path : paths) {
        const ReferenceSamples s = ReadForReference(path);
        ebur128_state* st = ebur128_init(s.channels, s.rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        for (size_t c = 0; c < positions.size(); ++c)
            ebur128_set_channel(st, unsigned(c), positions[c]);
        ebur128_add_frames_double(st, s.x.data(), s.x.size() / s.channels);
        for (unsigned c = 0; c < s.channels; ++c) {
            double tp = 0;
            ebur128_true_peak(st, c, &tp);
            peak = std::max(peak, tp);
        }
        r.seconds += double(s.x.size() / s.channels) / s.rate;
        states.push_back(st);
    }
    ebur128_loudness_global_multiple(states.data(), states.size(), &r.integrated);
    for (ebur128_state*& st : states)
        ebur128_destroy(&st);
    if (peak > 0)
        r.truePeakDb = 20 * std::log10(peak);
    return r;
}

} // namespace kadrune::test
