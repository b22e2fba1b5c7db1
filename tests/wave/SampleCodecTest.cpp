// SPDX-License-Identifier: MIT
// The sample codec on every coding, against bytes worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "wave/SampleCodec.h"

using namespace kadrune;

namespace {

using Bytes = std::vector<uint8_t>;

struct IntCase {
    const char* name;
    uint16_t containerBytes;
    uint16_t validBits;
    Bytes bytes;    // as the file has them, padding bits 0
    int32_t value;  // the valid bits' signed value
};

// Load and store through the codec that WithCodec picks for the layout.
int32_t LoadInt(const SampleLayout& l, const uint8_t* p)
{
    int32_t v = INT32_MIN + 7;
    const bool known = WithCodec(l, [&](auto c) {
        if constexpr (!decltype(c)::kFloat)
            v = c.Load(p);
    });
    EXPECT_TRUE(known);
    return v;
}

Bytes StoreInt(const SampleLayout& l, int32_t v)
{
    Bytes out(l.containerBytes, 0xEE);
    WithCodec(l, [&](auto c) {
        if constexpr (!decltype(c)::kFloat)
            c.Store(out.data(), v);
    });
    return out;
}

SampleLayout Int(uint16_t containerBytes, uint16_t validBits)
{
    return SampleLayout{containerBytes, validBits, false};
}

} // namespace

TEST(SampleCodec, IntegersLoadAndStoreTheirValidBits)
{
    const IntCase cases[] = {
        // 8-bit is unsigned, offset by 128.
        {"u8 lowest", 1, 8, {0x00}, -128},
        {"u8 zero", 1, 8, {0x80}, 0},
        {"u8 one", 1, 8, {0x81}, 1},
        {"u8 highest", 1, 8, {0xFF}, 127},
        {"s16 lowest", 2, 16, {0x00, 0x80}, -32768},
        {"s16 highest", 2, 16, {0xFF, 0x7F}, 32767},
        {"s16 minus one", 2, 16, {0xFF, 0xFF}, -1},
        {"s16 little-endian", 2, 16, {0x34, 0x12}, 0x1234},
        {"12 of 16 one", 2, 12, {0x10, 0x00}, 1},
        {"12 of 16 minus one", 2, 12, {0xF0, 0xFF}, -1},
        {"12 of 16 lowest", 2, 12, {0x00, 0x80}, -2048},
        {"s24 lowest", 3, 24, {0x00, 0x00, 0x80}, -8388608},
        {"s24 highest", 3, 24, {0xFF, 0xFF, 0x7F}, 8388607},
        {"s24 minus one", 3, 24, {0xFF, 0xFF, 0xFF}, -1},
        {"s24 little-endian", 3, 24, {0x56, 0x34, 0x12}, 0x123456},
        {"20 of 24 one", 3, 20, {0x10, 0x00, 0x00}, 1},
        {"20 of 24 minus one", 3, 20, {0xF0, 0xFF, 0xFF}, -1},
        {"20 of 24 highest", 3, 20, {0xF0, 0xFF, 0x7F}, 524287},
        {"20 of 24 lowest", 3, 20, {0x00, 0x00, 0x80}, -524288},
        {"s32 lowest", 4, 32, {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
        {"s32 highest", 4, 32, {0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
        {"s32 little-endian", 4, 32, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {"24 of 32 minus one", 4, 24, {0x00, 0xFF, 0xFF, 0xFF}, -1},
        {"24 of 32 highest", 4, 24, {0x00, 0xFF, 0xFF, 0x7F}, 8388607},
    };
    for (const IntCase& c : cases) {
        const SampleLayout l = Int(c.containerBytes, c.validBits);
        EXPECT_EQ(c.value, LoadInt(l, c.bytes.data())) << c.name;
        EXPECT_EQ(c.bytes, StoreInt(l, c.value)) << c.name;
    }
}

TEST(SampleCodec, BitsBelowTheValidOnesAreReadAsNothingAndWrittenAsZero)
{
    const struct {
        uint16_t containerBytes, validBits;
        Bytes stray;   // padding bits set
        int32_t value;
        Bytes stored;  // the value written back
    } cases[] = {
        {2, 12, {0x1F, 0x00}, 1, {0x10, 0x00}},
        {3, 20, {0x1F, 0x00, 0x00}, 1, {0x10, 0x00, 0x00}},
        {3, 20, {0x0F, 0x00, 0x40}, 262144, {0x00, 0x00, 0x40}},
        {4, 24, {0xAB, 0xFF, 0xFF, 0xFF}, -1, {0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const SampleLayout l = Int(c.containerBytes, c.validBits);
        const int32_t v = LoadInt(l, c.stray.data());
        EXPECT_EQ(c.value, v) << c.validBits;
        EXPECT_EQ(c.stored, StoreInt(l, v)) << c.validBits;
    }
}

TEST(SampleCodec, RangeAndFullScaleFollowTheValidBits)
{
    const struct {
        uint16_t containerBytes, validBits;
        int32_t lo, hi;
        double unit;
    } cases[] = {
        {1, 8, -128, 127, 1.0 / 128},
        {2, 16, -32768, 32767, 1.0 / 32768},
        {2, 12, -2048, 2047, 1.0 / 2048},
        {3, 24, -8388608, 8388607, 1.0 / 8388608},
        {3, 20, -524288, 524287, 1.0 / 524288},
        {4, 32, INT32_MIN, INT32_MAX, 1.0 / 2147483648.0},
    };
    for (const auto& c : cases) {
        WithCodec(Int(c.containerBytes, c.validBits), [&](auto codec) {
            if constexpr (!decltype(codec)::kFloat) {
                EXPECT_EQ(c.lo, codec.Min()) << c.validBits;
                EXPECT_EQ(c.hi, codec.Max()) << c.validBits;
                EXPECT_EQ(c.unit, codec.Unit()) << c.validBits;
            }
        });
    }
}

TEST(SampleCodec, GainTruncatesTowardZeroAndClipsAtTheValidBits)
{
    // sample x gain / 1000, then stored: the bytes by hand.
    const struct {
        uint16_t containerBytes, validBits;
        Bytes in;
        int64_t gain;
        Bytes out;
    } cases[] = {
        {1, 8, {0x00}, 500, {0x40}},             // -128 -> -64
        {1, 8, {0x01}, 333, {0x56}},             // -127 -> -42.291 -> -42
        {1, 8, {0xFF}, 1500, {0xFF}},            // 127 -> 190, clipped to 127
        {1, 8, {0x00}, 1500, {0x00}},            // -128 -> -192, clipped to -128
        {2, 16, {0x07, 0x00}, 500, {0x03, 0x00}}, // 3.5 -> 3
        {2, 16, {0xF9, 0xFF}, 500, {0xFD, 0xFF}}, // -3.5 -> -3
        {2, 16, {0x20, 0x4E}, 2000, {0xFF, 0x7F}}, // 20000 -> 32767
        // 20 of 24: 300000 x 2 goes past 524287 and -524288.
        {3, 20, {0x00, 0x3E, 0x49}, 2000, {0xF0, 0xFF, 0x7F}},
        {3, 20, {0x00, 0xC2, 0xB6}, 2000, {0x00, 0x00, 0x80}},
        // 16 valid bits in 24 clip at 16 bits, not at 24.
        {3, 16, {0x00, 0x00, 0x40}, 3000, {0x00, 0xFF, 0x7F}},
        {4, 32, {0x00, 0x00, 0x00, 0x40}, 2000, {0xFF, 0xFF, 0xFF, 0x7F}},
        {4, 32, {0x01, 0x00, 0x00, 0xC0}, 2000, {0x02, 0x00, 0x00, 0x80}}, // -2^30+1 -> -2^31+2
    };
    for (const auto& c : cases) {
        const SampleLayout l = Int(c.containerBytes, c.validBits);
        Bytes out = c.in;
        WithCodec(l, [&](auto codec) {
            if constexpr (!decltype(codec)::kFloat)
                codec.Store(out.data(), int32_t(ScaleClip<int64_t>(codec.Load(c.in.data()), c.gain,
                                                                   codec.Min(), codec.Max())));
        });
        EXPECT_EQ(c.out, out) << c.containerBytes << "/" << c.validBits << " x " << c.gain;
    }
    // The narrow arithmetic of 16-bit samples gives the same.
    EXPECT_EQ(-3, ScaleClip<int32_t>(-7, 500, -32768, 32767));
    EXPECT_EQ(-32768, ScaleClip<int32_t>(-20000, 2000, -32768, 32767));
}

TEST(SampleCodec, FloatsLoadAndStoreAsTheyLie)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        uint16_t bytes;
        Bytes raw;
        double value;
    } cases[] = {
        {"f32 half", 4, {0x00, 0x00, 0x00, 0x3F}, 0.5},
        {"f32 minus two", 4, {0x00, 0x00, 0x00, 0xC0}, -2.0},
        {"f32 over", 4, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {"f32 infinity", 4, {0x00, 0x00, 0x80, 0x7F}, inf},
        {"f32 minus infinity", 4, {0x00, 0x00, 0x80, 0xFF}, -inf},
        {"f64 half", 8, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, 0.5},
        {"f64 minus two", 8, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}, -2.0},
        {"f64 infinity", 8, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, inf},
    };
    for (const auto& c : cases) {
        const SampleLayout l{c.bytes, uint16_t(8 * c.bytes), true};
        double v = 99;
        Bytes out(c.bytes, 0xEE);
        ASSERT_TRUE(WithCodec(l, [&](auto codec) {
            if constexpr (decltype(codec)::kFloat) {
                v = codec.Load(c.raw.data());
                codec.Store(out.data(), c.value);
            }
        }));
        EXPECT_EQ(c.value, v) << c.name;
        EXPECT_EQ(c.raw, out) << c.name;
    }
}

TEST(SampleCodec, FloatNanLoadsAsNanAndADoubleStoresAsItsNearestFloat)
{
    const Bytes nan32 = {0x00, 0x00, 0xC0, 0x7F}, nan64 = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    EXPECT_TRUE(std::isnan(FloatCodec<float>{}.Load(nan32.data())));
    EXPECT_TRUE(std::isnan(FloatCodec<double>{}.Load(nan64.data())));

    // 1/3 as a float is 0x3EAAAAAB (rounded up from ...AAAA|AAA...).
    Bytes out(4);
    FloatCodec<float>{}.Store(out.data(), 1.0 / 3.0);
    EXPECT_EQ((Bytes{0xAB, 0xAA, 0xAA, 0x3E}), out);
}

TEST(SampleCodec, EachLayoutGetsItsCodecAndOnlyThose)
{
    const struct {
        SampleLayout l;
        bool known;
        int bytes;
        bool isFloat;
        unsigned pad;
    } cases[] = {
        {{1, 8, false}, true, 1, false, 0},
        {{2, 16, false}, true, 2, false, 0},
        {{2, 8, false}, true, 2, false, 8},
        {{3, 20, false}, true, 3, false, 4},
        {{4, 24, false}, true, 4, false, 8},
        {{4, 32, true}, true, 4, true, 0},
        {{8, 64, true}, true, 8, true, 0},
        {{1, 4, false}, false, 0, false, 0},   // an 8-bit sample has all 8 bits
        {{2, 7, false}, false, 0, false, 0},   // fewer than 8 valid bits
        {{2, 17, false}, false, 0, false, 0},  // more valid bits than the container
        {{3, 24, true}, false, 0, false, 0},   // 24-bit float
        {{4, 24, true}, false, 0, false, 0},   // a float with padding
        {{8, 64, false}, false, 0, false, 0},  // 64-bit integers
    };
    for (const auto& c : cases) {
        int bytes = 0;
        bool isFloat = false;
        unsigned pad = 0;
        const bool known = WithCodec(c.l, [&](auto codec) {
            using C = decltype(codec);
            bytes = C::kBytes;
            isFloat = C::kFloat;
            if constexpr (!C::kFloat)
                pad = codec.pad;
        });
        const std::string name = std::to_string(c.l.containerBytes) + "/" + std::to_string(c.l.validBits);
        EXPECT_EQ(c.known, known) << name;
        EXPECT_EQ(c.known, HasCodec(c.l)) << name;
        EXPECT_EQ(c.bytes, bytes) << name;
        EXPECT_EQ(c.isFloat, isFloat) << name;
        EXPECT_EQ(c.pad, pad) << name;
    }
}
