// SPDX-License-Identifier: MIT
// What a format record means for the samples: how they lie in a frame, how
// they are checked when a file is read, and how they are shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Result.h"
#include "platform/WaveFormat.h"

namespace kadrune {

constexpr uint16_t kMaxChannels = 32;

// The sample coding of a format record that ParseFormat accepted.
struct SampleLayout {
    uint16_t containerBytes = 0; // bytes per sample in the frame: 1, 2, 3, 4 or 8
    uint16_t validBits = 0;      // meaningful bits, the high ones of the container
    bool isFloat = false;        // IEEE float of 32 or 64 bits
};

SampleLayout LayoutOf(const WaveFormat& wfx);

// A frame holds its samples: channels, a frame size, and every channel's
// container inside it. The one check of it for the loops over frames.
bool FrameHoldsSamples(const WaveFormat& wfx);

// Reads a "fmt " chunk's bytes (size of them, at least 16) into wfx. Refuses,
// with its reason, every coding other than integer PCM of 8 to 32 bits and
// IEEE float of 32 or 64 bits, and every header that would divide by zero or
// read past a frame later.
Result ParseFormat(const uint8_t* fmt, uint32_t size, WaveFormat& wfx);

// The bytes of the "fmt " chunk that an output with this format gets: 16 for
// a plain record, 18 or 40 when the source had them.
uint32_t FormatRecordSize(const WaveFormat& wfx);
void BuildFormatRecord(const WaveFormat& wfx, uint8_t* out); // FormatRecordSize bytes

// Integer PCM formats need no "fact" chunk; every other one does.
bool NeedsFact(const WaveFormat& wfx);

// The blocks of the block loops: 16384 bytes, or the whole frames below it
// when a frame does not divide 16384.
uint32_t BlockBytes(const WaveFormat& wfx, uint32_t block);

// Frames of one second; never 0 for a format ParseFormat accepted.
uint64_t BytesPerSecond(const WaveFormat& wfx);

// "16", "24", "20" (20 valid bits in a 24-bit container), "32f", "64f".
std::string BitsText(const WaveFormat& wfx);

// The speakers of a frame's channels as an EXTENSIBLE mask: the lowest bits,
// one per channel, of the header's own mask when it names any, else of
// DefaultChannelMask of the count. Channels past the mask's bits have none.
uint32_t ChannelMaskOf(const WaveFormat& wfx);
// The usual layout for a channel count: mono FC, stereo, 3.0 (FL FR FC),
// quad (FL FR BL BR), 5.0, 5.1, 6.1, 7.1; past 8, the first positions in order.
uint32_t DefaultChannelMask(uint16_t channels);

// Whether two clips can be joined: the same samples whatever header carries
// them, that is the same coding (integer or float), container and valid
// bits, channels, rate and channel layout.
bool SameSampleFormat(const WaveFormat& a, const WaveFormat& b);
// Empty when they can; else the field that differs with each file's value,
// as the reason of a refused join ("channels differ: b.wav has 1, a.wav has 2").
std::string SampleFormatDifference(const WaveFormat& a, const WaveFormat& b,
                                   const std::string& nameA, const std::string& nameB);

// The format tag as the file gives it, resolving EXTENSIBLE's sub-format:
// kWaveFormatPcm or kWaveFormatIeeeFloat for every accepted format.
uint16_t CodingOf(const WaveFormat& wfx);

// The format the output device gets: 8-bit unsigned, 16-bit, 32-bit (24-bit
// widened) or 32-bit float (64-bit narrowed), the clip's channels and rate.
WaveFormat DeviceFormat(const WaveFormat& wfx);
// Whether the clip's bytes differ from the device's.
bool NeedsConversion(const WaveFormat& wfx);
// Converts bytes (whole frames of wfx) into DeviceFormat(wfx); the bytes written.
uint32_t ConvertForDevice(const WaveFormat& wfx, const uint8_t* in, uint32_t bytes, uint8_t* out);

} // namespace kadrune
