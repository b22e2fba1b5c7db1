// SPDX-License-Identifier: MIT
// The format a clip is to be delivered in: a pending edit like the level.
#pragma once

#include <cstdint>

namespace kadrune {

// The sample coding of an output; Keep leaves the source's.
enum class TargetCoding : uint8_t { Keep, Int8, Int16, Int24, Int32, Float32, Float64 };

// How samples lose bits: TPDF of +-1 LSB, the same noise shaped away from
// the ear's most sensitive band (44.1 and 48 kHz; plain TPDF elsewhere), or
// plain rounding.
enum class DitherMode : uint8_t { Tpdf, Shaped, None };

constexpr uint32_t kMinTargetRate = 1;
constexpr uint32_t kMaxTargetRate = 768000;

// 0 or Keep: as the source has it.
struct TargetFormat {
    uint32_t rate = 0;
    TargetCoding coding = TargetCoding::Keep;
    uint16_t channels = 0;
    DitherMode dither = DitherMode::Tpdf;

    bool Any() const { return rate != 0 || coding != TargetCoding::Keep || channels != 0; }
    bool operator==(const TargetFormat&) const = default;
};

} // namespace kadrune
