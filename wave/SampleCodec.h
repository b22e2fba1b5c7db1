// SPDX-License-Identifier: MIT
// One load and one store per sample coding, inline so that every loop that
// uses them is compiled for its coding: the envelope, the peak scan, the
// waveform drawing, the loudness decoding and the device conversion.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "wave/SampleFormat.h"

namespace kadrune {

// Integer samples of Bytes bytes, little-endian, their valid bits the high
// ones of the container. "Raw" is the container as it lies (8-bit: unsigned,
// offset by 128), ordered as the value is, so a minimum or maximum can be
// taken on it without widening; "value" is the signed value of the valid bits.
template <int Bytes>
struct IntCodec {
    static_assert(Bytes >= 1 && Bytes <= 4);
    using Raw = std::conditional_t<Bytes == 1, uint8_t, std::conditional_t<Bytes == 2, int16_t, int32_t>>;
    static constexpr int kBytes = Bytes;
    static constexpr bool kFloat = false;

    unsigned pad = 0; // container bits below the valid ones; 0 for 8 bits

    static Raw LoadRaw(const uint8_t* p)
    {
        if constexpr (Bytes == 1) {
            return p[0];
        } else if constexpr (Bytes == 2) {
            int16_t s;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&s, p, 2);
            else
                s = int16_t(uint16_t(p[0] | (p[1] << 8)));
            return s;
        } else if constexpr (Bytes == 3) {
            return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        } else {
            int32_t s;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&s, p, 4);
            else
                s = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24);
            return s;
        }
    }

    static void StoreRaw(uint8_t* p, Raw r)
    {
        if constexpr (Bytes == 1) {
            p[0] = r;
        } else if constexpr (Bytes == 3) {
            const uint32_t u = uint32_t(r);
            p[0] = uint8_t(u);
            p[1] = uint8_t(u >> 8);
            p[2] = uint8_t(u >> 16);
        } else if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &r, Bytes);
        } else {
            const uint32_t u = uint32_t(r);
            for (int b = 0; b < Bytes; ++b)
                p[b] = uint8_t(u >> (8 * b));
        }
    }

    // n containers at once: a plain copy where they lie as the machine
    // keeps them, which is what lets the loops over them vectorize.
    static void LoadRaws(const uint8_t* p, Raw* out, size_t n)
    {
        if constexpr (Bytes != 3 && std::endian::native == std::endian::little) {
            std::memcpy(out, p, n * Bytes);
        } else {
            for (size_t i = 0; i < n; ++i)
                out[i] = LoadRaw(p + Bytes * i);
        }
    }
    static void StoreRaws(uint8_t* p, const Raw* in, size_t n)
    {
        if constexpr (Bytes != 3 && std::endian::native == std::endian::little) {
            std::memcpy(p, in, n * Bytes);
        } else {
            for (size_t i = 0; i < n; ++i)
                StoreRaw(p + Bytes * i, in[i]);
        }
    }

    constexpr int32_t Value(Raw r) const
    {
        if constexpr (Bytes == 1)
            return int32_t(r) - 128;
        else
            return int32_t(r) >> pad;
    }

    // v within [Min(), Max()]; the padding bits come out 0.
    constexpr Raw FromValue(int32_t v) const
    {
        if constexpr (Bytes == 1)
            return uint8_t(v + 128);
        else
            return Raw(int32_t(uint32_t(v) << pad));
    }

    int32_t Load(const uint8_t* p) const { return Value(LoadRaw(p)); }
    void Store(uint8_t* p, int32_t v) const { StoreRaw(p, FromValue(v)); }

    constexpr unsigned ValidBits() const { return Bytes * 8u - pad; }
    constexpr int32_t Max() const { return int32_t((uint32_t(1) << (ValidBits() - 1)) - 1); }
    constexpr int32_t Min() const { return -Max() - 1; }
    // Full scale as 1.0: 2^-(valid bits - 1).
    constexpr double Unit() const { return 1.0 / double(uint64_t(1) << (ValidBits() - 1)); }
};

// IEEE float of 4 or 8 bytes, little-endian. Values are doubles: a float
// widens exactly, and a double stored as float rounds as a cast does.
template <typename T>
struct FloatCodec {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    using Raw = T;
    static constexpr int kBytes = sizeof(T);
    static constexpr bool kFloat = true;

    static T LoadRaw(const uint8_t* p)
    {
        T s;
        std::memcpy(&s, p, sizeof s);
        return s;
    }
    static void StoreRaw(uint8_t* p, T r) { std::memcpy(p, &r, sizeof r); }

    double Load(const uint8_t* p) const { return double(LoadRaw(p)); }
    void Store(uint8_t* p, double v) const { StoreRaw(p, T(v)); }
};

// An integer sample times a gain in thousandths: truncated toward zero, then
// clipped to [lo, hi]. Wide is the type the product fits: int32_t for 16-bit
// samples below a gain of 65536 (it vectorizes), int64_t for the rest.
template <typename Wide>
inline Wide ScaleClip(Wide v, Wide gain, Wide lo, Wide hi)
{
    Wide s = v * gain / 1000;
    return s < lo ? lo : s > hi ? hi : s;
}

// Whether WithCodec has a codec for the layout.
inline bool HasCodec(const SampleLayout& l)
{
    if (l.isFloat)
        return l.validBits == l.containerBytes * 8u && (l.containerBytes == 4 || l.containerBytes == 8);
    return l.containerBytes >= 1 && l.containerBytes <= 4 && l.validBits >= 8 &&
           l.validBits <= l.containerBytes * 8u && (l.containerBytes > 1 || l.validBits == 8);
}

// Calls f with the codec of the layout: IntCodec<1..4> or FloatCodec<float
// or double>. false, without calling it, for a coding that has none (a layout
// that ParseFormat would have refused).
template <typename F>
inline bool WithCodec(const SampleLayout& l, F&& f)
{
    if (!HasCodec(l))
        return false;
    if (l.isFloat) {
        if (l.containerBytes == 4)
            f(FloatCodec<float>{});
        else
            f(FloatCodec<double>{});
        return true;
    }
    const unsigned pad = l.containerBytes * 8u - l.validBits;
    switch (l.containerBytes) {
    case 1: f(IntCodec<1>{}); return true;
    case 2: f(IntCodec<2>{pad}); return true;
    case 3: f(IntCodec<3>{pad}); return true;
    case 4: f(IntCodec<4>{pad}); return true;
    default: return false;
    }
}

} // namespace kadrune
