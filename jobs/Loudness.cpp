// SPDX-License-Identifier: MIT
#include "Loudness.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "jobs/ChannelWeights.h"
#include "jobs/KWeighting.h"
#include "jobs/LoudnessScan.h"
#include "jobs/TruePeak.h"
#include "wave/SampleCodec.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

SampleLayout SampleLayoutOf(const FrameLayout& l)
{
    SampleLayout s;
    s.containerBytes = l.containerBytes;
    s.validBits = l.validBits;
    s.isFloat = l.isFloat;
    return s;
}

// Frames whose samples lie side by side: one loop, which the compiler
// vectorizes.
template <class Codec>
inline void DecodePacked(Codec c, const uint8_t* in, size_t n, float* out)
{
    if constexpr (Codec::kBytes == 3 && std::endian::native == std::endian::little) {
        // Each sample as the top three bytes of a word that starts a byte
        // before it: one load and a shift instead of three loads.
        const float unit = float(c.Unit());
        const unsigned shift = 8 + c.pad;
        if (n > 0)
            out[0] = float(c.Load(in)) * unit;
        for (size_t i = 1; i < n; ++i) {
            uint32_t w;
            std::memcpy(&w, in + 3 * i - 1, 4);
            out[i] = float(int32_t(w) >> shift) * unit;
        }
        return;
    }
    if constexpr (Codec::kFloat) {
        for (size_t i = 0; i < n; ++i)
            out[i] = float(c.LoadRaw(in + Codec::kBytes * i));
    } else {
        const float unit = float(c.Unit());
        for (size_t i = 0; i < n; ++i)
            out[i] = float(c.Load(in + Codec::kBytes * i)) * unit;
    }
}

template <class Codec>
void Decode(Codec c, const uint8_t* in, size_t frames, const FrameLayout& l, float* out)
{
    const size_t channels = l.channels;
    if (l.blockAlign == Codec::kBytes * channels) {
        if constexpr (!Codec::kFloat) {
            // No padding is the common case; its shift by 0 is left out.
            if (c.pad == 0)
                return DecodePacked(Codec{}, in, frames * channels, out);
        }
        return DecodePacked(c, in, frames * channels, out);
    }
    for (size_t f = 0; f < frames; ++f)
        DecodePacked(c, in + f * l.blockAlign, channels, out + f * channels);
}

} // namespace

FrameLayout FrameLayoutOf(const WaveFormat& wfx)
{
    // The reader's layout knows EXTENSIBLE headers and padded containers.
    const SampleLayout s = LayoutOf(wfx);
    FrameLayout l;
    l.channels = wfx.nChannels;
    l.blockAlign = wfx.nBlockAlign;
    l.containerBytes = s.containerBytes;
    l.validBits = s.validBits;
    l.isFloat = s.isFloat;
    return l;
}

bool CanDecode(const FrameLayout& l)
{
    if (l.channels == 0 || l.blockAlign < uint32_t(l.channels) * l.containerBytes)
        return false;
    return HasCodec(SampleLayoutOf(l));
}

void DecodeFrames(const uint8_t* in, size_t frames, const FrameLayout& l, float* out)
{
    WithCodec(SampleLayoutOf(l), [&](auto c) { Decode(c, in, frames, l, out); });
}

Result MeasureLoudness(CWaveFile& clip, IProgress& progress, const ScanOptions& options)
{
    if (clip.Loudness().valid)
        return Result::Success();
    LoudnessInfo m;
    Result r = Scan(clip.Snapshot(), progress, options, m, nullptr, std::nullopt);
    if (r)
        clip.SetLoudness(m);
    return r;
}

Result MeasureSnapshot(const ClipSnapshot& snapshot, IProgress& progress, LoudnessInfo& out,
                       const ScanOptions& options)
{
    return Scan(snapshot, progress, options, out, nullptr, std::nullopt);
}

Result MeasureAfterFades(CWaveFile& clip, IProgress& progress, LoudnessInfo& out,
                         const ScanOptions& options)
{
    if (clip.FeedIn() <= 0 && clip.FeedOut() <= 0) {
        Result r = MeasureLoudness(clip, progress, options);
        if (r)
            out = clip.Loudness();
        return r;
    }
    return Scan(clip.Snapshot(), progress, options, out, nullptr, 1000);
}

} // namespace kadrune
