// SPDX-License-Identifier: MIT
// The eleven texts of a clip's row in the list, shared by the list window and
// the command-line tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "wave/WaveFile.h"

namespace kadrune {

enum RowColumn {
    kColFileName,
    kColChannel,
    kColFreq,
    kColBits,
    kColSize,
    kColTime,
    kColLevel,
    kColFeedIn,
    kColFeedOut,
    kColSkipIn,
    kColSkipOut,
    kColumnCount
};

using RowTextArray = std::array<std::string, kColumnCount>;

// The part of the path after its last '/'; the whole path when it has none.
std::string FileNameOf(const std::string& path);

// Duration of the whole data chunk in seconds, partial seconds dropped; 0
// when the format would leave a zero divisor. Frames come from the block
// align, so padded containers count right.
uint64_t DataSeconds(const WaveFormat& wfx, uint64_t dataSize);

// A trim in whole seconds of frames; 0 for a rate or block align of 0.
uint64_t TrimSeconds(const WaveFormat& wfx, uint64_t bytes);

// The text of one column for the clip as it stands.
std::string ColumnText(const CWaveFile& clip, int column);
RowTextArray RowTexts(const CWaveFile& clip);

// What a pending conversion will do, for a tip: "48000 Hz → 44100 Hz,
// 24 → 16 bits (TPDF dither), 2 → 1 channels ((L+R)/2)"; empty without one.
std::string ConversionText(const CWaveFile& clip);

} // namespace kadrune
