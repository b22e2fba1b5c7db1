// SPDX-License-Identifier: MIT
#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ebur128.h>
#include <memory>
#include <thread>

#include "jobs/TruePeak.h"
#include "wave/SampleCodec.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

// About 6 s of 16-bit stereo per block: few enough steps that the second
// thread's start-up is lost in the work, enough that Cancel answers at once.
constexpr uint32_t kLoudnessBlock = 1u << 20;

struct StateDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using StatePtr = std::unique_ptr<ebur128_state, StateDeleter>;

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

// Scans the region into st (and, unless the library does it, our peak meter).
Result Scan(CWaveFile& clip, IProgress& progress, const ScanOptions& options,
            LoudnessInfo& out, StatePtr* keep)
{
    const FrameLayout layout = FrameLayoutOf(clip.Format());
    if (!CanDecode(layout))
        return Result::Fail(Status::NotWave, "sample format cannot be measured");
    const uint64_t length = clip.RegionLength();
    if (length < layout.blockAlign)
        return Result::Fail(Status::EmptyRegion);

    int mode = EBUR128_MODE_I | EBUR128_MODE_LRA;
    if (options.libraryTruePeak)
        mode |= EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK;
    StatePtr st(ebur128_init(layout.channels, clip.Format().nSamplesPerSec, mode));
    if (!st)
        return Result::Fail(Status::NotWave, "channels or sample rate cannot be measured");

    // A measure is of the file listed, read through a handle of its own.
    CRegionReader reader;
    if (Result r = reader.Open(clip.Snapshot()); !r)
        return r;

    CProgressScope scope(progress);
    if (!scope.Begin(clip.Path(), length))
        return Result::Fail(Status::Cancelled);

    const uint32_t align = layout.blockAlign;
    const uint32_t block = kLoudnessBlock / align * align;
    std::unique_ptr<uint8_t[]> raw(new uint8_t[block]);
    std::vector<float> samples(size_t(block / align) * layout.channels);
    CTruePeakMeter meter(layout.channels, clip.Format().nSamplesPerSec);
    const bool ours = !options.libraryTruePeak;

    uint64_t read = 0; // frames
    for (uint64_t pos = 0; pos + align <= length;) {
        const uint64_t left = (length - pos) / align * align;
        const int32_t want = int32_t(std::min<uint64_t>(block, left));
        const int32_t got = reader.Read(raw.get(), uint32_t(want));
        if (got < 0)
            return Result::Errno(Status::ReadFailed);
        // A data chunk that claims more than the file holds: measure what is
        // there, as the peak scan does.
        if (uint32_t(got) < align)
            break;
        const size_t frames = size_t(got) / align;
        DecodeFrames(raw.get(), frames, layout, samples.data());
        // Our true peak on the second core while libebur128 filters here;
        // both only read the block.
        std::thread peaks;
        if (ours && options.parallel)
            peaks = std::thread([&] { meter.Add(samples.data(), frames); });
        else if (ours)
            meter.Add(samples.data(), frames);
        ebur128_add_frames_float(st.get(), samples.data(), frames);
        if (peaks.joinable())
            peaks.join();
        pos += uint64_t(frames) * align;
        if (!scope.Step(pos))
            return Result::Fail(Status::Cancelled);
        read += frames;
    }
    if (read == 0)
        return Result::Fail(Status::ReadFailed, "the data chunk holds no samples");

    LoudnessInfo m;
    if (ebur128_loudness_global(st.get(), &m.integrated) != EBUR128_SUCCESS ||
        ebur128_loudness_range(st.get(), &m.range) != EBUR128_SUCCESS)
        return Result::Fail(Status::NotWave, "loudness could not be computed");
    m.samplePeak = meter.SamplePeak();
    m.truePeak = meter.TruePeak();
    if (!ours) {
        m.samplePeak = m.truePeak = 0;
        for (unsigned c = 0; c < layout.channels; ++c) {
            double sp = 0, tp = 0;
            if (ebur128_sample_peak(st.get(), c, &sp) == EBUR128_SUCCESS)
                m.samplePeak = std::max(m.samplePeak, sp);
            if (ebur128_true_peak(st.get(), c, &tp) == EBUR128_SUCCESS)
                m.truePeak = std::max(m.truePeak, tp);
        }
    }
    m.valid = true;
    out = m;
    if (keep)
        *keep = std::move(st);
    return Result::Success();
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
    Result r = Scan(clip, progress, options, m, nullptr);
    if (r)
        clip.SetLoudness(m);
    return r;
}

double AmplitudeDb(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL;
}

namespace {

double GainDb(int32_t level)
{
    return AmplitudeDb(double(level) / 1000.0);
}

} // namespace

double LoudnessAtLevel(const LoudnessInfo& m, int32_t level)
{
    return m.integrated + GainDb(level);
}

double TruePeakDbAtLevel(const LoudnessInfo& m, int32_t level)
{
    return AmplitudeDb(m.truePeak) + GainDb(level);
}

double SamplePeakDbAtLevel(const LoudnessInfo& m, int32_t level)
{
    return AmplitudeDb(m.samplePeak) + GainDb(level);
}

bool WouldClip(const LoudnessInfo& m, int32_t level, const WaveFormat& wfx)
{
    if (!m.valid || FrameLayoutOf(wfx).isFloat)
        return false;
    return m.samplePeak * double(level) / 1000.0 > 1.0;
}

TargetLevel LevelForTarget(const LoudnessInfo& m, double targetLufs, double ceilingDbtp)
{
    TargetLevel t;
    if (!m.valid || !std::isfinite(m.integrated) || m.truePeak <= 0) {
        t.loudness = m.integrated;
        t.truePeak = AmplitudeDb(m.truePeak);
        return t; // Silent: level 1000, the caller keeps the clip's own
    }
    auto clamp = [](double level) {
        return int32_t(std::clamp(level, 0.0, double(kMaxLoudnessLevel)));
    };
    const int32_t byTarget =
        clamp(std::round(1000.0 * std::pow(10.0, (targetLufs - m.integrated) / 20.0)));
    // Rounded down, so the ceiling holds.
    const int32_t byCeiling = clamp(
        std::floor(1000.0 * std::pow(10.0, (ceilingDbtp - AmplitudeDb(m.truePeak)) / 20.0)));
    t.limit = byCeiling < byTarget ? LevelLimit::Ceiling : LevelLimit::Target;
    t.level = std::min(byTarget, byCeiling);
    t.loudness = LoudnessAtLevel(m, t.level);
    t.truePeak = TruePeakDbAtLevel(m, t.level);
    return t;
}

Result AlbumLevelForTarget(const std::vector<CWaveFile*>& clips, double targetLufs,
                           double ceilingDbtp, IProgress& progress, TargetLevel& out)
{
    // libebur128 pools the states' gating blocks, so every clip keeps its
    // state until the end.
    std::vector<StatePtr> states;
    LoudnessInfo album;
    album.valid = true;
    for (CWaveFile* clip : clips) {
        LoudnessInfo m;
        StatePtr st;
        Result r = Scan(*clip, progress, ScanOptions(), m, &st);
        if (r.status == Status::EmptyRegion)
            continue;
        if (!r)
            return r;
        clip->SetLoudness(m);
        album.truePeak = std::max(album.truePeak, m.truePeak);
        album.samplePeak = std::max(album.samplePeak, m.samplePeak);
        states.push_back(std::move(st));
    }
    std::vector<ebur128_state*> raw;
    for (StatePtr& st : states)
        raw.push_back(st.get());
    album.integrated = -HUGE_VAL;
    if (!raw.empty() &&
        ebur128_loudness_global_multiple(raw.data(), raw.size(), &album.integrated) !=
            EBUR128_SUCCESS)
        return Result::Fail(Status::NotWave, "loudness could not be computed");
    out = LevelForTarget(album, targetLufs, ceilingDbtp);
    return Result::Success();
}

} // namespace kadrune
