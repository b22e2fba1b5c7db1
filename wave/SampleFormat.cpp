// SPDX-License-Identifier: MIT
#include "SampleFormat.h"

#include <cstdio>
#include <cstring>

#include "platform/LittleEndian.h"
#include "wave/SampleCodec.h"

namespace kadrune {

namespace {

// KSDATAFORMAT_SUBTYPE_*: the format tag in the first two bytes, then this.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

const char* TagName(uint16_t tag)
{
    switch (tag) {
    case 0x0002: return "MS ADPCM";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG layer 3";
    default: return nullptr;
    }
}

std::string Printf(const char* fmt, unsigned a, unsigned b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

std::string TagText(uint16_t tag)
{
    std::string text = Printf("format tag 0x%04x", tag);
    if (const char* name = TagName(tag))
        text += std::string(" (") + name + ")";
    return text;
}

Result NotWave(std::string why)
{
    return Result::Fail(Status::NotWave, std::move(why));
}

} // namespace

uint16_t CodingOf(const WaveFormat& wfx)
{
    if (wfx.wFormatTag != kWaveFormatExtensible)
        return wfx.wFormatTag;
    if (std::memcmp(wfx.SubFormat + 2, kGuidTail, sizeof kGuidTail) != 0)
        return 0;
    return GetLE16(wfx.SubFormat);
}

SampleLayout LayoutOf(const WaveFormat& wfx)
{
    SampleLayout l;
    l.containerBytes = wfx.nChannels ? uint16_t(wfx.nBlockAlign / wfx.nChannels) : uint16_t(0);
    l.isFloat = CodingOf(wfx) == kWaveFormatIeeeFloat;
    if (wfx.wFormatTag == kWaveFormatExtensible && wfx.wValidBitsPerSample != 0)
        l.validBits = wfx.wValidBitsPerSample;
    else
        l.validBits = wfx.wBitsPerSample;
    return l;
}

bool FrameHoldsSamples(const WaveFormat& wfx)
{
    const SampleLayout l = LayoutOf(wfx);
    return wfx.nChannels != 0 && l.containerBytes != 0 &&
           uint32_t(l.containerBytes) * wfx.nChannels <= wfx.nBlockAlign;
}

Result ParseFormat(const uint8_t* fmt, uint32_t size, WaveFormat& out)
{
    if (size < 16)
        return NotWave(Printf("the fmt chunk has %u bytes, fewer than 16", size));
    WaveFormat wfx;
    wfx.wFormatTag = GetLE16(fmt);
    wfx.nChannels = GetLE16(fmt + 2);
    wfx.nSamplesPerSec = GetLE32(fmt + 4);
    wfx.nAvgBytesPerSec = GetLE32(fmt + 8);
    wfx.nBlockAlign = GetLE16(fmt + 12);
    wfx.wBitsPerSample = GetLE16(fmt + 14);
    wfx.wFmtSize = 16;

    const uint16_t tag = wfx.wFormatTag;
    if (tag == kWaveFormatExtensible) {
        if (size < 40 || GetLE16(fmt + 16) < 22)
            return NotWave("the WAVE_FORMAT_EXTENSIBLE fmt chunk is shorter than 40 bytes");
        wfx.cbSize = 22;
        wfx.wValidBitsPerSample = GetLE16(fmt + 18);
        wfx.dwChannelMask = GetLE32(fmt + 20);
        std::memcpy(wfx.SubFormat, fmt + 24, 16);
        wfx.wFmtSize = 40;
        const uint16_t sub = CodingOf(wfx);
        if (sub != kWaveFormatPcm && sub != kWaveFormatIeeeFloat) {
            if (std::memcmp(wfx.SubFormat + 2, kGuidTail, sizeof kGuidTail) == 0)
                return NotWave("WAVE_FORMAT_EXTENSIBLE with sub-format " +
                               TagText(GetLE16(wfx.SubFormat)) + " is not PCM or IEEE float");
            return NotWave("WAVE_FORMAT_EXTENSIBLE with an unknown sub-format GUID");
        }
    } else if (tag == kWaveFormatPcm || tag == kWaveFormatIeeeFloat) {
        // An 18-byte record (cbSize 0) is kept; longer extras of a plain
        // record mean nothing to us and are not repeated.
        if (size >= 18)
            wfx.wFmtSize = 18;
    } else {
        return NotWave(TagText(tag) + " is not PCM or IEEE float");
    }

    if (wfx.nChannels == 0 || wfx.nChannels > kMaxChannels)
        return NotWave(Printf("%u channels; 1 to %u are supported", wfx.nChannels, kMaxChannels));
    if (wfx.nSamplesPerSec == 0)
        return NotWave("the sample rate is 0");
    if (wfx.nAvgBytesPerSec == 0)
        return NotWave("the byte rate is 0");
    if (wfx.nBlockAlign == 0 || wfx.nBlockAlign % wfx.nChannels != 0)
        return NotWave(Printf("a block align of %u is not a whole number of bytes for %u channels",
                              wfx.nBlockAlign, wfx.nChannels));

    const SampleLayout l = LayoutOf(wfx);
    const unsigned containerBits = l.containerBytes * 8u;
    if (tag == kWaveFormatExtensible && wfx.wBitsPerSample != containerBits)
        return NotWave(Printf("%u bits per sample do not match a %u-bit container", wfx.wBitsPerSample,
                              containerBits));
    if (l.isFloat) {
        if (l.containerBytes != 4 && l.containerBytes != 8)
            return NotWave(Printf("%u-bit float samples are not supported", containerBits));
        if (l.validBits != containerBits)
            return NotWave(Printf("%u valid bits in a %u-bit float", l.validBits, containerBits));
    } else {
        if (l.containerBytes < 1 || l.containerBytes > 4)
            return NotWave(Printf("%u-byte integer samples are not supported", l.containerBytes));
        if (l.validBits < 8)
            return NotWave(Printf("%u valid bits are fewer than the 8 an integer sample needs", l.validBits));
        if (l.validBits > containerBits)
            return NotWave(Printf(containerBits == 8 ? "%u valid bits do not fit an %u-bit container"
                                                     : "%u valid bits do not fit a %u-bit container",
                                  l.validBits, containerBits));
        if (l.containerBytes == 1 && l.validBits != 8)
            return NotWave(Printf("%u valid bits in an 8-bit sample", l.validBits));
    }
    out = wfx;
    return Result::Success();
}

uint32_t FormatRecordSize(const WaveFormat& wfx)
{
    if (wfx.wFormatTag == kWaveFormatExtensible)
        return 40;
    return wfx.wFmtSize == 18 ? 18 : 16;
}

void BuildFormatRecord(const WaveFormat& wfx, uint8_t* rec)
{
    PutLE16(rec, wfx.wFormatTag);
    PutLE16(rec + 2, wfx.nChannels);
    PutLE32(rec + 4, wfx.nSamplesPerSec);
    PutLE32(rec + 8, wfx.nAvgBytesPerSec);
    PutLE16(rec + 12, wfx.nBlockAlign);
    PutLE16(rec + 14, wfx.wBitsPerSample);
    const uint32_t size = FormatRecordSize(wfx);
    if (size >= 18)
        PutLE16(rec + 16, uint16_t(size - 18));
    if (size == 40) {
        PutLE16(rec + 18, wfx.wValidBitsPerSample);
        PutLE32(rec + 20, wfx.dwChannelMask);
        std::memcpy(rec + 24, wfx.SubFormat, 16);
    }
}

bool NeedsFact(const WaveFormat& wfx)
{
    return wfx.wFormatTag != kWaveFormatPcm;
}

uint32_t BlockBytes(const WaveFormat& wfx, uint32_t block)
{
    const uint32_t align = wfx.nBlockAlign;
    if (align == 0 || align > block || block % align == 0)
        return block;
    return block / align * align;
}

uint64_t BytesPerSecond(const WaveFormat& wfx)
{
    return uint64_t(wfx.nBlockAlign) * wfx.nSamplesPerSec;
}

std::string BitsText(const WaveFormat& wfx)
{
    const SampleLayout l = LayoutOf(wfx);
    return std::to_string(l.validBits) + (l.isFloat ? "f" : "");
}

uint32_t DefaultChannelMask(uint16_t channels)
{
    switch (channels) {
    case 1: return 0x4;   // FC
    case 2: return 0x3;   // FL FR
    case 3: return 0x7;   // FL FR FC
    case 4: return 0x33;  // FL FR BL BR
    case 5: return 0x37;  // FL FR FC BL BR
    case 6: return 0x3F;  // FL FR FC LFE BL BR
    case 7: return 0x70F; // FL FR FC LFE BC SL SR
    case 8: return 0x63F; // FL FR FC LFE BL BR SL SR
    default: return channels >= 32 ? UINT32_MAX : (uint32_t(1) << channels) - 1;
    }
}

uint32_t ChannelMaskOf(const WaveFormat& wfx)
{
    uint32_t mask = wfx.wFormatTag == kWaveFormatExtensible && wfx.dwChannelMask != 0
                        ? wfx.dwChannelMask
                        : DefaultChannelMask(wfx.nChannels);
    // Bits past the channels name no channel of the frame.
    uint32_t used = 0;
    for (unsigned c = 0; c < wfx.nChannels && mask != 0; ++c) {
        const uint32_t lowest = mask & (~mask + 1);
        used |= lowest;
        mask &= ~lowest;
    }
    return used;
}

namespace {

struct Named {
    const std::string& a;
    const std::string& b;
};

std::string Differs(const Named& names, const char* field, const std::string& a,
                    const std::string& b)
{
    return std::string(field) + " differ: " + names.a + " has " + a + ", " + names.b + " has " + b;
}

std::string MaskText(uint32_t mask)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(mask));
    return text;
}

} // namespace

std::string SampleFormatDifference(const WaveFormat& a, const WaveFormat& b,
                                   const std::string& nameA, const std::string& nameB)
{
    const Named names{nameA, nameB};
    const SampleLayout la = LayoutOf(a), lb = LayoutOf(b);
    auto n = [](unsigned v) { return std::to_string(v); };
    if (la.isFloat != lb.isFloat)
        return Differs(names, "sample codings", la.isFloat ? "float" : "integer",
                       lb.isFloat ? "float" : "integer");
    if (la.containerBytes != lb.containerBytes)
        return Differs(names, "bits per sample", n(la.containerBytes * 8u), n(lb.containerBytes * 8u));
    if (la.validBits != lb.validBits)
        return Differs(names, "valid bits", n(la.validBits), n(lb.validBits));
    if (a.nChannels != b.nChannels)
        return Differs(names, "channels", n(a.nChannels), n(b.nChannels));
    if (a.nSamplesPerSec != b.nSamplesPerSec)
        return Differs(names, "sample rates", n(a.nSamplesPerSec), n(b.nSamplesPerSec));
    const uint32_t ma = ChannelMaskOf(a), mb = ChannelMaskOf(b);
    if (ma != mb)
        return Differs(names, "channel layouts", MaskText(ma), MaskText(mb));
    return std::string();
}

bool SameSampleFormat(const WaveFormat& a, const WaveFormat& b)
{
    return SampleFormatDifference(a, b, {}, {}).empty();
}

WaveFormat DeviceFormat(const WaveFormat& wfx)
{
    const SampleLayout l = LayoutOf(wfx);
    WaveFormat dev;
    dev.wFormatTag = l.isFloat ? kWaveFormatIeeeFloat : kWaveFormatPcm;
    dev.nChannels = wfx.nChannels;
    dev.nSamplesPerSec = wfx.nSamplesPerSec;
    // Padding bits are 0 and lie below the valid ones, so a 16- or 32-bit
    // container plays as it stands.
    // Padding bits are 0 and lie below the valid ones, so a 16- or 32-bit
    // container plays as it stands; 24 bits widen to 32.
    dev.wBitsPerSample = uint16_t(l.containerBytes >= 3 ? 32 : l.containerBytes * 8);
    dev.nBlockAlign = uint16_t(dev.nChannels * dev.wBitsPerSample / 8);
    dev.nAvgBytesPerSec = dev.nBlockAlign * dev.nSamplesPerSec;
    return dev;
}

bool NeedsConversion(const WaveFormat& wfx)
{
    const SampleLayout l = LayoutOf(wfx);
    return l.containerBytes == 3 || (l.isFloat && l.containerBytes == 8);
}

uint32_t ConvertForDevice(const WaveFormat& wfx, const uint8_t* in, uint32_t bytes, uint8_t* out)
{
    const SampleLayout l = LayoutOf(wfx);
    const uint32_t frames = wfx.nBlockAlign ? bytes / wfx.nBlockAlign : 0;
    const uint32_t samples = frames * wfx.nChannels;
    if (l.containerBytes == 3) {
        // The 24 bits, as they lie, become the high bits of 32.
        for (uint32_t i = 0; i < samples; ++i, in += 3, out += 4)
            IntCodec<4>::StoreRaw(out, int32_t(uint32_t(IntCodec<3>::LoadRaw(in)) << 8));
        return samples * 4;
    }
    if (l.isFloat && l.containerBytes == 8) {
        constexpr FloatCodec<double> from{};
        constexpr FloatCodec<float> to{};
        for (uint32_t i = 0; i < samples; ++i, in += 8, out += 4)
            to.Store(out, from.Load(in));
        return samples * 4;
    }
    std::memcpy(out, in, bytes);
    return bytes;
}

} // namespace kadrune
