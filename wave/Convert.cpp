// SPDX-License-Identifier: MIT
#include "Convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "wave/Resampler.h"
#include "wave/SampleCodec.h"

namespace kadrune {

namespace {

// Frames a step of the conversion takes at a time.
constexpr size_t kChunkFrames = 4096;

// ConvertedFormat copies these behind the two tag bytes, which fills the 16 bytes of SubFormat.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct CodingInfo {
    TargetCoding coding;
    const char* text;
    uint16_t bytes;
    bool isFloat;
};
// The one table behind parsing, naming and layouts, so a coding added here is known to all of
// them. Keep has no row, and lookups for it find nothing.
constexpr CodingInfo kCodings[] = {
    {TargetCoding::Int8, "8", 1, false},      {TargetCoding::Int16, "16", 2, false},
    {TargetCoding::Int24, "24", 3, false},    {TargetCoding::Int32, "32", 4, false},
    {TargetCoding::Float32, "32f", 4, true},  {TargetCoding::Float64, "64f", 8, true},
};

const CodingInfo* InfoOf(TargetCoding c)
{
    for (const CodingInfo& i : kCodings)
        if (i.coding == c)
            return &i;
    return nullptr;
}

// The coding must have a row in kCodings, as the pointer is used unchecked; ConvertedFormat
// handles Keep before it calls.
SampleLayout LayoutOfCoding(TargetCoding c)
{
    const CodingInfo* i = InfoOf(c);
    return {i->bytes, uint16_t(i->bytes * 8), i->isFloat};
}

bool SameLayout(const SampleLayout& a, const SampleLayout& b)
{
    return a.containerBytes == b.containerBytes && a.validBits == b.validBits && a.isFloat == b.isFloat;
}

} // namespace

// Keep here means that no coding matches exactly. 24 valid bits in a 4-byte container, for
// example, are neither Int24 nor Int32.
TargetCoding CodingOfLayout(const SampleLayout& l)
{
    for (const CodingInfo& i : kCodings)
        if (SameLayout(l, {i.bytes, uint16_t(i.bytes * 8), i.isFloat}))
            return i.coding;
    return TargetCoding::Keep;
}

// The match is exact, and an unknown text leaves coding as it was.
bool ParseCoding(const std::string& text, TargetCoding& coding)
{
    for (const CodingInfo& i : kCodings)
        if (text == i.text) {
            coding = i.coding;
            return true;
        }
    return false;
}

const char* CodingText(TargetCoding coding)
{
    const CodingInfo* i = InfoOf(coding);
    return i ? i->text : "";
}

bool ParseDither(const std::string& text, DitherMode& mode)
{
    if (text == "tpdf")
        mode = DitherMode::Tpdf;
    else if (text == "shaped")
        mode = DitherMode::Shaped;
    else if (text == "none")
        mode = DitherMode::None;
    else
        return false;
    return true;
}

const char* DitherText(DitherMode mode)
{
    switch (mode) {
    case DitherMode::Tpdf: return "tpdf";
    case DitherMode::Shaped: return "shaped";
    case DitherMode::None: return "none";
    }
    return "";
}

// Zero channels, a zero rate and Keep each take the source's value. 16-bit stereo at 48000 Hz
// turned to Int24 gets a block of 3 * 2 = 6 bytes and 288000 bytes a second.
WaveFormat ConvertedFormat(const WaveFormat& src, const TargetFormat& t)
{
    const SampleLayout from = LayoutOf(src);
    const SampleLayout to = t.coding == TargetCoding::Keep ? from : LayoutOfCoding(t.coding);
    const uint16_t channels = t.channels ? t.channels : src.nChannels;
    const uint32_t rate = t.rate ? t.rate : src.nSamplesPerSec;
    // With nothing to change the source's record comes back whole, including fields that the code
    // below would rewrite.
    if (SameLayout(from, to) && channels == src.nChannels && rate == src.nSamplesPerSec)
        return src;
    WaveFormat o = src;
    o.nChannels = channels;
    o.nSamplesPerSec = rate;
    o.nBlockAlign = uint16_t(to.containerBytes * channels);
    o.nAvgBytesPerSec = uint32_t(o.nBlockAlign) * rate;
    o.wBitsPerSample = uint16_t(to.containerBytes * 8);
    const uint16_t tag = to.isFloat ? kWaveFormatIeeeFloat : kWaveFormatPcm;
    if (src.wFormatTag == kWaveFormatExtensible) {
        o.wValidBitsPerSample = to.validBits;
        // The source's mask names its own speakers, so it holds only while the count stays the
        // same.
        if (channels != src.nChannels)
            o.dwChannelMask = DefaultChannelMask(channels);
        o.SubFormat[0] = uint8_t(tag);
        o.SubFormat[1] = 0;
        std::memcpy(o.SubFormat + 2, kGuidTail, sizeof kGuidTail);
    } else {
        o.wFormatTag = tag;
        o.wValidBitsPerSample = 0;
        // Float records carry cbSize.
        if (to.isFloat)
            o.wFmtSize = 18;
        o.cbSize = 0;
    }
    return o;
}

// Compares what affects the samples only; two headers that differ in tag or mask alone need no
// conversion.
bool Converts(const WaveFormat& src, const WaveFormat& out)
{
    return !SameLayout(LayoutOf(src), LayoutOf(out)) || src.nChannels != out.nChannels ||
           src.nSamplesPerSec != out.nSamplesPerSec;
}

namespace {

// libsoxr's filters stop converging far past this (1 Hz to 768 kHz never ends).
constexpr uint64_t kMaxRateRatio = 1024;

Result CheckRates(uint32_t from, uint32_t to)
{
    if (to < kMinTargetRate || to > kMaxTargetRate)
        return Result::Fail(Status::Mismatch, "a rate of " + std::to_string(to) +
                                                  " Hz is outside 1 Hz to 768 kHz");
    // The products are taken in 64 bits, where 32 could overflow. From 1 Hz, 1024 Hz still passes
    // and 1025 Hz does not; a source rate of 0 fails too.
    if (uint64_t(from) > kMaxRateRatio * to || uint64_t(to) > kMaxRateRatio * from)
        return Result::Fail(Status::Mismatch, "rates of " + std::to_string(from) + " and " +
                                                  std::to_string(to) +
                                                  " Hz are more than 1024 times apart");
    return Result::Success();
}

} // namespace

// Lets a caller refuse a target before any output is made. Zero rate or channels mean unchanged
// and skip their checks.
Result CheckConversion(const WaveFormat& src, const TargetFormat& t)
{
    if (t.rate != 0)
        if (Result r = CheckRates(src.nSamplesPerSec, t.rate); !r)
            return r;
    if (t.channels > kMaxChannels)
        return Result::Fail(Status::Mismatch, std::to_string(t.channels) + " channels; 1 to " +
                                                  std::to_string(kMaxChannels) + " are supported");
    ChannelMatrix m;
    std::string why;
    if (t.channels != 0 && !MatrixFor(src, t.channels, m, &why))
        return Result::Fail(Status::Mismatch, why);
    return Result::Success();
}

// Rounds frames * to / from to the nearest, halves up: 1000 frames from 44100 to 48000 Hz are
// 1088.44 and give 1088, and 1 frame from 2 Hz to 1 Hz gives 1. The 128-bit product cannot
// overflow. Finish uses the same sum, so sizes worked out ahead agree with the frames written.
uint64_t ConvertedFrames(uint64_t frames, uint32_t from, uint32_t to)
{
    if (from == to || from == 0)
        return frames;
    return uint64_t(((unsigned __int128)frames * to * 2 + from) / ((unsigned __int128)from * 2));
}

// Without a conversion the byte count passes through, a partial last frame included; otherwise
// only whole frames count.
uint64_t ConvertedBytes(const WaveFormat& src, const WaveFormat& out, uint64_t srcBytes)
{
    if (!Converts(src, out) || src.nBlockAlign == 0)
        return srcBytes;
    return ConvertedFrames(srcBytes / src.nBlockAlign, src.nSamplesPerSec, out.nSamplesPerSec) *
           out.nBlockAlign;
}

// True when integer output can get values between its steps: from float, fewer bits, a new rate or
// a mixing matrix. 16 to 24 bits alone is exact and needs none, nor does mono to stereo.
bool NeedsDither(const WaveFormat& src, const WaveFormat& out)
{
    const SampleLayout from = LayoutOf(src), to = LayoutOf(out);
    if (to.isFloat)
        return false;
    if (from.isFloat || to.validBits < from.validBits || src.nSamplesPerSec != out.nSamplesPerSec)
        return true;
    ChannelMatrix m;
    return MatrixFor(src, out.nChannels, m, nullptr) && m.mixes;
}

// A count other than 1 or 2 gets no M field. Shaped mode at a rate ShapesAt refuses is written as
// plain TPDF, which is what Encode then applies.
std::string CodingHistoryLine(const WaveFormat& out, DitherMode mode, bool dithered)
{
    const SampleLayout l = LayoutOf(out);
    std::string line = std::string("A=") + (l.isFloat ? "FLOAT" : "PCM") +
                       ",F=" + std::to_string(out.nSamplesPerSec) +
                       ",W=" + std::to_string(l.validBits);
    if (out.nChannels == 1)
        line += ",M=mono";
    else if (out.nChannels == 2)
        line += ",M=stereo";
    line += ",T=Kadrune";
    if (dithered)
        line += mode == DitherMode::Shaped && ShapesAt(out.nSamplesPerSec) ? "; shaped TPDF dither"
                : mode == DitherMode::None                                 ? "; rounded"
                                                                           : "; TPDF dither";
    return line + "\r\n";
}

CConverter::CConverter() = default;
CConverter::~CConverter() = default;

// Must succeed before Push, and resets all state, so a converter can be opened again. The value of
// frames sets how many frames Emit lets through, so it must cover everything Push will bring.
Result CConverter::Open(const WaveFormat& src, const WaveFormat& out, DitherMode mode,
                        uint64_t seed, uint64_t frames)
{
    m_src = src;
    m_out = out;
    m_srcLayout = LayoutOf(src);
    m_outLayout = LayoutOf(out);
    if (!HasCodec(m_srcLayout) || !HasCodec(m_outLayout))
        return Result::Fail(Status::Mismatch, "no sample codec for the conversion");
    if (src.nSamplesPerSec != out.nSamplesPerSec)
        if (Result r = CheckRates(src.nSamplesPerSec, out.nSamplesPerSec); !r)
            return r;
    std::string why;
    if (!MatrixFor(src, out.nChannels, m_matrix, &why))
        return Result::Fail(Status::Mismatch, why);
    // Fewer channels are resampled after the matrix, more before it.
    m_matrixFirst = out.nChannels <= src.nChannels;
    m_resampler.reset();
    if (src.nSamplesPerSec != out.nSamplesPerSec) {
        m_resampler = std::make_unique<CResampler>();
        const unsigned channels = m_matrixFirst ? out.nChannels : src.nChannels;
        if (!m_resampler->Open(src.nSamplesPerSec, out.nSamplesPerSec, channels, &why))
            return Result::Fail(Status::Mismatch, why);
    }
    m_dither = NeedsDither(src, out);
    m_mode = mode;
    m_shaped = mode == DitherMode::Shaped && ShapesAt(out.nSamplesPerSec);
    m_noise.Seed(seed);
    // One filter history for each output channel, kept across blocks so the shaping has no seam
    // between them.
    m_errors.assign(size_t(out.nChannels) * kShapeTaps, 0.0);
    m_framesIn = m_framesOut = m_clipped = 0;
    m_promised = ConvertedFrames(frames, src.nSamplesPerSec, out.nSamplesPerSec);
    // The resampler's output may have either channel count, and Finish also reuses this buffer for
    // silence, so it takes the wider one.
    const size_t wide = std::max(src.nChannels, out.nChannels);
    m_decoded.assign(kChunkFrames * src.nChannels, 0.0);
    m_mixed.assign(kChunkFrames * out.nChannels, 0.0);
    m_resampled.assign(kChunkFrames * wide, 0.0);
    m_remixed.assign(kChunkFrames * out.nChannels, 0.0);
    m_bytes.assign(kChunkFrames * out.nBlockAlign, 0);
    return Result::Success();
}

// Takes whole frames; bytes left over after the last full one are not carried to the next call.
// Each block goes through decode, an early matrix, the resampler and Emit, and a false from the
// sink ends it at once.
bool CConverter::Push(const uint8_t* in, uint32_t bytes, const Sink& sink)
{
    const size_t align = m_src.nBlockAlign;
    size_t frames = bytes / align;
    m_framesIn += frames;
    while (frames > 0) {
        const size_t n = std::min(frames, kChunkFrames);
        const size_t samples = n * m_src.nChannels;
        double* d = m_decoded.data();
        WithCodec(m_srcLayout, [&](auto c) {
            constexpr int kBytes = decltype(c)::kBytes;
            if constexpr (decltype(c)::kFloat) {
                for (size_t i = 0; i < samples; ++i)
                    d[i] = c.Load(in + kBytes * i);
            } else {
                // Integer samples are scaled by the codec's unit, and Encode divides by the
                // output's unit, so different widths meet on one scale.
                const double unit = c.Unit();
                for (size_t i = 0; i < samples; ++i)
                    d[i] = double(c.Load(in + kBytes * i)) * unit;
            }
        });
        in += n * align;
        frames -= n;
        const double* cur = d;
        unsigned channels = m_src.nChannels;
        if (m_matrixFirst && !m_matrix.identity) {
            Mix(m_matrix, d, m_mixed.data(), n);
            cur = m_mixed.data();
            channels = m_out.nChannels;
        }
        // When channels are added, cur still has the source's count here and Emit applies the
        // matrix.
        if (!(m_resampler ? Resample(cur, n, channels, sink) : Emit(cur, n, channels, sink)))
            return false;
    }
    return true;
}

// One call may take only part of the input or fill the output block, so it repeats until all n
// frames are used.
bool CConverter::Resample(const double* in, size_t n, unsigned channels, const Sink& sink)
{
    while (n > 0) {
        size_t used = 0;
        const size_t got = m_resampler->Process(in, n, &used, m_resampled.data(), kChunkFrames);
        in += used * channels;
        n -= used;
        if (got && !Emit(m_resampled.data(), got, channels, sink))
            return false;
        // No input taken and no output made means another call would do the same, so the loop must
        // end.
        if (used == 0 && got == 0)
            break;
    }
    return true;
}

// Call once after the last Push; without it the frames still inside the resampler are lost. The
// target comes from the frames really pushed, not from the count given to Open.
bool CConverter::Finish(const Sink& sink)
{
    const uint64_t target = ConvertedFrames(m_framesIn, m_src.nSamplesPerSec, m_out.nSamplesPerSec);
    // Raised to at least the target, else Emit could pass 0 frames and the silence loop below
    // would never end.
    m_promised = std::max(m_promised, target);
    const unsigned channels = m_matrixFirst ? m_out.nChannels : m_src.nChannels;
    if (m_resampler)
        while (m_framesOut < target) {
            // Null input tells the resampler that no more is coming, so it gives out its tail.
            const size_t got = m_resampler->Process(nullptr, 0, nullptr, m_resampled.data(), kChunkFrames);
            if (got == 0)
                break;
            if (!Emit(m_resampled.data(), got, channels, sink))
                return false;
        }
    // What the filter's tail left short of the promised count is silence.
    std::fill(m_resampled.begin(), m_resampled.end(), 0.0);
    // The silence takes the normal way through Emit, so it is dithered like the rest.
    while (m_framesOut < target) {
        const size_t n = size_t(std::min<uint64_t>(target - m_framesOut, kChunkFrames));
        if (!Emit(m_resampled.data(), n, channels, sink))
            return false;
    }
    return true;
}

bool CConverter::Emit(const double* frames, size_t n, unsigned channels, const Sink& sink)
{
    // Exactly the promised count: the filter's tail past it is dropped.
    n = size_t(std::min<uint64_t>(n, m_promised - std::min(m_promised, m_framesOut)));
    if (n == 0)
        return true;
    // Only the case of added channels gets here with a differing count; an early matrix has
    // already brought it to the output's.
    if (channels != m_out.nChannels) {
        Mix(m_matrix, frames, m_remixed.data(), n);
        frames = m_remixed.data();
    }
    return Encode(frames, n, sink);
}

// Turns n frames of doubles into output bytes and hands them to the sink. The noise generator and
// the error history carry over from block to block, so blocks must come in playing order.
bool CConverter::Encode(const double* x, size_t n, const Sink& sink)
{
    const unsigned channels = m_out.nChannels;
    const size_t samples = n * channels;
    uint8_t* p = m_bytes.data();
    uint64_t clipped = 0;
    WithCodec(m_outLayout, [&](auto c) {
        constexpr int kBytes = decltype(c)::kBytes;
        if constexpr (decltype(c)::kFloat) {
            for (size_t i = 0; i < samples; ++i)
                c.Store(p + kBytes * i, x[i]);
        } else {
            const double scale = 1.0 / c.Unit();
            const double lo = c.Min(), hi = c.Max();
            auto store = [&](size_t i, double v) {
                // Clamping comes before the cast, as converting a double outside the range of
                // int32_t is undefined. Each sample clamped counts once, so a stereo frame can add
                // 2.
                if (v < lo) {
                    v = lo;
                    ++clipped;
                } else if (v > hi) {
                    v = hi;
                    ++clipped;
                }
                c.Store(p + kBytes * i, int32_t(v));
            };
            // Values already on the output's grid come through unchanged here. In the default
            // rounding mode a half goes to the even step: 2.5 gives 2.
            if (!m_dither || m_mode == DitherMode::None) {
                for (size_t i = 0; i < samples; ++i)
                    store(i, std::nearbyint(x[i] * scale));
            } else if (!m_shaped) {
                for (size_t i = 0; i < samples; ++i)
                    store(i, std::nearbyint(x[i] * scale + m_noise.Tpdf()));
            } else {
                for (size_t i = 0; i < samples; ++i) {
                    // Samples are interleaved, so i % channels picks the channel's own history;
                    // sharing one would leak errors between channels.
                    double* e = m_errors.data() + (i % channels) * kShapeTaps;
                    double feedback = 0;
                    for (int k = 0; k < kShapeTaps; ++k)
                        feedback += kShapeFilter[k] * e[k];
                    // Past errors are subtracted before the dither is added, so the error stored
                    // below takes in both the rounding and the noise.
                    const double wanted = x[i] * scale - feedback;
                    const double q = std::nearbyint(wanted + m_noise.Tpdf());
                    // The error before the clip, so a clipped run cannot
                    // wind the filter up.
                    std::memmove(e + 1, e, sizeof(double) * (kShapeTaps - 1));
                    e[0] = q - wanted;
                    store(i, q);
                }
            }
        }
    });
    m_clipped += clipped;
    // Counted before the sink runs, so a block the sink refuses is included.
    m_framesOut += n;
    // The sink gets a pointer into m_bytes, which the next block overwrites, so it must use or
    // copy the bytes before it returns.
    return sink(p, uint32_t(n * m_out.nBlockAlign));
}

} // namespace kadrune
