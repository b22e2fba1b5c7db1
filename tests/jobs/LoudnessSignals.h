// SPDX-License-Identifier: MIT
// Test signals of the loudness tests, written as WAV files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "support/WavBuilder.h"

namespace kadrune::test {

// Interleaved samples, 1.0 = full scale.
struct Signal {
    unsigned channels = 2;
    unsigned rate = 48000;
    std::vector<double> x;
    // Whole frames only: a trailing partial frame is dropped by the division, and channels must
    // not be 0.
    size_t Frames() const { return x.size() / channels; }
};

// An amplitude ratio, not a power ratio: -20 dB gives 0.1 and -6 dB about 0.501.
inline double FromDb(double db)
{
    return std::pow(10.0, db / 20.0);
}

// A sine of `hz` whose peak level (dBFS) per channel changes at each step.
struct Step {
    double seconds;
    std::vector<double> dbfs; // per channel; one value: every channel
};
inline Signal Tone(unsigned channels, unsigned rate, double hz, const std::vector<Step>& steps)
{
    Signal s{channels, rate, {}};
    // Runs on across the steps, so the sine keeps its phase and only its level jumps where a step
    // begins.
    size_t n = 0;
    for (const Step& st : steps) {
        const size_t frames = size_t(std::llround(st.seconds * rate));
        for (size_t i = 0; i < frames; ++i, ++n)
            for (unsigned c = 0; c < channels; ++c) {
                const double db = st.dbfs.size() == 1 ? st.dbfs[0] : st.dbfs[c];
                s.x.push_back(FromDb(db) * std::sin(2 * M_PI * hz * double(n) / rate));
            }
    }
    return s;
}

// Gaussian noise through a one-pole low-pass, per channel.
inline Signal Noise(unsigned channels, unsigned rate, double seconds, double rms, double smooth,
                    uint32_t seed)
{
    Signal s{channels, rate, {}};
    // One generator feeds the channels in turn, so they carry different noise, and another channel
    // count changes the samples of each.
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    std::vector<double> state(channels, 0.0);
    const size_t frames = size_t(seconds * rate);
    // The filter below shrinks unit noise to an RMS of sqrt((1 - smooth) / (1 + smooth)); this
    // undoes it and scales to rms. With smooth 0.6 the state settles at 0.5, so the gain is 2 *
    // rms. smooth must stay below 1.
    const double gain = rms * std::sqrt((1 + smooth) / (1 - smooth));
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c) {
            state[c] = smooth * state[c] + (1 - smooth) * dist(gen);
            s.x.push_back(gain * state[c]);
        }
    return s;
}

// Samples rounded to integers of `bits` (16, 24 or 32), little-endian.
inline Bytes Quantized(const Signal& s, unsigned bits)
{
    const double scale = std::ldexp(1.0, int(bits) - 1);
    Bytes out;
    for (double v : s.x) {
        // Full scale has no positive code: at 16 bits 1.0 rounds to 32768 and is held at 32767,
        // while -1.0 reaches -32768. 64 bits leave room for 2^31 before the clamp.
        const int64_t q = std::clamp<int64_t>(std::llround(v * scale), int64_t(-scale),
                                              int64_t(scale) - 1);
        for (unsigned b = 0; b < bits / 8; ++b)
            out.push_back(uint8_t(uint64_t(q) >> (8 * b)));
    }
    return out;
}

inline void WriteSignal(const std::filesystem::path& path, const Signal& s, unsigned bits = 24)
{
    WavBuilder::Pcm(uint16_t(s.channels), s.rate, uint16_t(bits), Quantized(s, bits)).Write(path);
}

// The sample codings of WAV files: tag 1 integers, tag 3 floats.
struct Coding {
    const char* name;
    uint16_t tag, bits;
};
// LoudnessTargetTest.cpp picks entries by index (1, 2 and 4), so a new order would change what it
// tests.
inline const Coding kCodings[] = {{"u8", 1, 8},     {"s16", 1, 16},   {"s24", 1, 24},
                           {"s32", 1, 32},   {"f32", 3, 32},   {"f64", 3, 64}};

inline Bytes Encode(const Signal& s, const Coding& c)
{
    Bytes out;
    for (double v : s.x) {
        // Floats are not clamped: values beyond 1.0 stay as they are.
        if (c.tag == 3 && c.bits == 32) {
            const float f = float(v);
            uint8_t b[4];
            std::memcpy(b, &f, 4);
            out.insert(out.end(), b, b + 4);
        } else if (c.tag == 3) {
            uint8_t b[8];
            std::memcpy(b, &v, 8);
            out.insert(out.end(), b, b + 8);
        } else if (c.bits == 8) {
            // 8-bit samples are unsigned around 128: 0 becomes 128, -1.0 becomes 0, and 1.0 would
            // be 256 and is held at 255.
            out.push_back(uint8_t(std::clamp<long>(std::lround(v * 128.0) + 128, 0, 255)));
        } else {
            Signal one{1, s.rate, {v}};
            const Bytes q = Quantized(one, c.bits);
            out.insert(out.end(), q.begin(), q.end());
        }
    }
    return out;
}

inline void Write(const std::filesystem::path& path, const Signal& s, const Coding& c)
{
    // Bytes per frame: stereo at 24 bits gives 2 * 24 / 8 = 6.
    const uint16_t align = uint16_t(s.channels * c.bits / 8);
    WavBuilder b;
    b.Fmt(c.tag, uint16_t(s.channels), s.rate, s.rate * align, align, c.bits).Data(Encode(s, c));
    b.Write(path);
}

} // namespace kadrune::test
