// SPDX-License-Identifier: MIT
// A format conversion of samples already processed by the level and the
// fades: channels by a documented matrix, the rate by libsoxr, fewer bits
// with dither. Streamed in blocks; its buffers are taken once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/WaveFormat.h"
#include "wave/ChannelMatrix.h"
#include "wave/Dither.h"
#include "wave/SampleFormat.h"
#include "wave/TargetFormat.h"

namespace kadrune {

class CResampler;

// The coding of a format record, or Keep for one that is none of them.
TargetCoding CodingOfLayout(const SampleLayout& l);
// "8", "16", "24", "32", "32f", "64f"; false for anything else.
bool ParseCoding(const std::string& text, TargetCoding& coding);
const char* CodingText(TargetCoding coding);
// "tpdf", "shaped", "none".
bool ParseDither(const std::string& text, DitherMode& mode);
const char* DitherText(DitherMode mode);

// The output format of src under t. The header kind stays the source's
// (plain, 18 bytes or EXTENSIBLE; float gets at least the 18-byte record);
// a new channel count gets its usual mask.
WaveFormat ConvertedFormat(const WaveFormat& src, const TargetFormat& t);
// Whether the samples of out differ from those of src at all.
bool Converts(const WaveFormat& src, const WaveFormat& out);
// Ok, or Mismatch with the reason: a rate outside 1 Hz to 768 kHz, a
// channel change without a documented matrix.
Result CheckConversion(const WaveFormat& src, const TargetFormat& t);
// round(frames x to / from), halves up.
uint64_t ConvertedFrames(uint64_t frames, uint32_t from, uint32_t to);
// The data bytes of srcBytes of src in out.
uint64_t ConvertedBytes(const WaveFormat& src, const WaveFormat& out, uint64_t srcBytes);
// Whether integer samples of out need dither coming from src: fewer bits,
// float, a new rate or a mixing matrix take them off the output's grid.
bool NeedsDither(const WaveFormat& src, const WaveFormat& out);

// The BWF coding history line of the conversion ("A=PCM,F=44100,W=16,M=mono,T=...").
std::string CodingHistoryLine(const WaveFormat& out, DitherMode mode, bool dithered);

class CConverter {
public:
    // Gets output bytes (whole frames of the output); false stops the
    // conversion (a failed write).
    using Sink = std::function<bool(const uint8_t*, uint32_t)>;

    CConverter();
    ~CConverter();

    // frames: the source frames to come, which make exactly
    // ConvertedFrames(frames) output frames. Mismatch with the reason when
    // there is no such conversion.
    Result Open(const WaveFormat& src, const WaveFormat& out, DitherMode mode, uint64_t seed,
                uint64_t frames);
    // Whole frames of the source.
    bool Push(const uint8_t* in, uint32_t bytes, const Sink& sink);
    // The rest held by the resampler, to exactly the frames promised for
    // the frames pushed.
    bool Finish(const Sink& sink);

    // Samples clipped to the output's range (float to integer, or a level
    // or a matrix past full scale).
    uint64_t Clipped() const { return m_clipped; }
    uint64_t FramesOut() const { return m_framesOut; }
    bool Dithers() const { return m_dither; }

private:
    bool Emit(const double* frames, size_t n, unsigned channels, const Sink& sink);
    bool Encode(const double* frames, size_t n, const Sink& sink);
    bool Resample(const double* in, size_t n, unsigned channels, const Sink& sink);

    WaveFormat m_src, m_out;
    SampleLayout m_srcLayout, m_outLayout;
    ChannelMatrix m_matrix;
    bool m_matrixFirst = true;
    std::unique_ptr<CResampler> m_resampler;
    bool m_dither = false;
    DitherMode m_mode = DitherMode::None;
    bool m_shaped = false;
    CNoise m_noise;
    // Per channel: the last errors of the shaping filter, newest first.
    std::vector<double> m_errors;
    uint64_t m_framesIn = 0, m_framesOut = 0, m_promised = 0, m_clipped = 0;
    std::vector<double> m_decoded, m_mixed, m_resampled, m_remixed;
    std::vector<uint8_t> m_bytes;
};

} // namespace kadrune
