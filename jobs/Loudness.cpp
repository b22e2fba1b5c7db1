// SPDX-License-Identifier: MIT
#include "Loudness.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#if KADRUNE_HAVE_EBUR128
#include <ebur128.h>
#endif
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

// About 6 s of 16-bit stereo per block: few enough steps that the second
// thread's start-up is lost in the work, enough that Cancel answers at once.
constexpr uint32_t kLoudnessBlock = 1u << 20;
// The threads meet once a block: on a busy machine each meeting waits for
// the others' turns on a core, so their blocks are larger.
constexpr uint32_t kParallelBlock = 4u << 20;

#if KADRUNE_HAVE_EBUR128
struct StateDeleter {
    void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};
using StatePtr = std::unique_ptr<ebur128_state, StateDeleter>;
#else
// A build without the reference library (Windows): ScanOptions::library fails.
struct NoState {};
using StatePtr = std::unique_ptr<NoState>;
#endif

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

bool AllFinite(const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

#if KADRUNE_HAVE_EBUR128
// Tells libebur128 each channel's speaker weight; its own default goes by
// the channel's place in the frame.
bool SetChannelWeights(ebur128_state* st, const WaveFormat& wfx)
{
    const std::vector<ChannelWeight> weights = ChannelWeightsOf(wfx);
    for (size_t c = 0; c < weights.size(); ++c) {
        int channel = EBUR128_LEFT;
        if (weights[c] == ChannelWeight::Surround)
            channel = EBUR128_LEFT_SURROUND;
        else if (weights[c] == ChannelWeight::Excluded)
            channel = EBUR128_UNUSED;
        if (ebur128_set_channel(st, unsigned(c), channel) != EBUR128_SUCCESS)
            return false;
    }
    return true;
}
#endif

// Applies the clip's fades and a level to raw bytes of its region read from
// `position`, in the blocks the writer steps its gain by, so the figures are
// those of the samples a job writes.
class AsWritten {
public:
    AsWritten(const ClipSnapshot& snapshot, int32_t level) : m_snapshot(snapshot)
    {
        m_snapshot.edits.level = level;
    }

    uint32_t Block() const { return BlockBytes(m_snapshot.id.wfx, kBlockSize); }
    void Apply(uint64_t position, uint8_t* bytes, uint32_t n) const
    {
        const uint32_t block = Block();
        for (uint32_t at = 0; at < n; at += block)
            ApplyEnvelope(m_snapshot.id.wfx, m_snapshot.edits, m_snapshot.RegionLength(), position + at,
                          int32_t(std::min(block, n - at)), bytes + at);
    }

private:
    ClipSnapshot m_snapshot;
};

bool HasFades(const ClipSnapshot& snapshot)
{
    return snapshot.edits.feedIn > 0 || snapshot.edits.feedOut > 0;
}

std::vector<double> WeightFactors(const WaveFormat& wfx)
{
    std::vector<double> factors;
    for (ChannelWeight w : ChannelWeightsOf(wfx))
        factors.push_back(WeightFactor(w));
    return factors;
}

} // namespace

Result Scan(const ClipSnapshot& snapshot, IProgress& progress, const ScanOptions& options,
            LoudnessInfo& out, MeterPtr* keep, std::optional<int32_t> writtenAt)
{
    const WaveFormat& wfx = snapshot.id.wfx;
    const FrameLayout layout = FrameLayoutOf(wfx);
    if (!CanDecode(layout))
        return Result::Fail(Status::NotWave, "sample format cannot be measured");
    const uint64_t length = snapshot.RegionLength();
    if (length < layout.blockAlign)
        return Result::Fail(Status::EmptyRegion);
    const unsigned long rate = wfx.nSamplesPerSec;
    // The rates libebur128 takes, so that both agree on what is no loudness.
    if (rate < 16 || rate > 2822400)
        return Result::Fail(Status::NotWave, "channels or sample rate cannot be measured");

    StatePtr st;
    if (options.library) {
#if KADRUNE_HAVE_EBUR128
        st.reset(ebur128_init(layout.channels, rate,
                              EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK |
                                  EBUR128_MODE_TRUE_PEAK));
        if (!st || !SetChannelWeights(st.get(), wfx))
            return Result::Fail(Status::NotWave, "channels or sample rate cannot be measured");
#else
        return Result::Fail(Status::NotWave, "the reference meter (libebur128) is not in this build");
#endif
    }
    auto meter = std::make_unique<CKWeightedMeter>(rate, WeightFactors(wfx), options.isa);
    CTruePeakMeter peaks(layout.channels, rate, TruePeakFilter::WindowedSinc, options.isa);
    // With threads, the channels' true peaks are shared between two of them.
    CTruePeakMeter otherPeaks(layout.channels, rate, TruePeakFilter::WindowedSinc, options.isa);
    const unsigned half = (unsigned(layout.channels) + 1u) / 2u;
    if (options.parallel) {
        peaks.Only(0, half);
        otherPeaks.Only(half, layout.channels);
    }

    // A measure is of the file listed, read through a handle of its own.
    CRegionReader reader;
    if (Result r = reader.Open(snapshot); !r)
        return r;

    CProgressScope scope(progress);
    if (!scope.Begin(snapshot.id.path, length))
        return Result::Fail(Status::Cancelled);

    const uint32_t align = layout.blockAlign;
    std::optional<AsWritten> fades;
    if (writtenAt && (HasFades(snapshot) || *writtenAt != 1000))
        fades.emplace(snapshot, *writtenAt);
    // With fades, whole blocks of the writer's, so each block's gain is the one it writes.
    const uint32_t unit = fades ? fades->Block() : align;
    const uint32_t block = (options.parallel ? kParallelBlock : kLoudnessBlock) / unit * unit;

    // Two slots: with threads, the next block is read and decoded into one
    // while the K-weighting and the two halves of the channels' true peaks
    // each measure the other on a thread of their own. Every meter sees its
    // samples in the file's order, so the figures are those of one thread.
    struct Slot {
        std::unique_ptr<uint8_t[]> raw;
        std::vector<float> samples;
        int32_t got = 0; // bytes read, < 0 on an error
        int error = 0;
        bool notFinite = false;
    };
    Slot slots[2];
    for (size_t k = 0; k < (options.parallel && !st ? 2u : 1u); ++k) {
        slots[k].raw.reset(new uint8_t[block]);
        slots[k].samples.resize(size_t(block / align) * layout.channels);
    }
    // split: the decoding's second half on a thread of its own, as reading
    // and decoding together take longer than any one meter.
    auto load = [&](uint64_t pos, Slot& slot, bool split) {
        const uint64_t left = length > pos ? (length - pos) / align * align : 0;
        slot.got = left == 0 ? 0 : reader.Read(slot.raw.get(), uint32_t(std::min<uint64_t>(block, left)));
        slot.error = slot.got < 0 ? errno : 0;
        if (slot.got < int32_t(align))
            return;
        const size_t frames = size_t(slot.got) / align;
        if (fades)
            fades->Apply(pos, slot.raw.get(), uint32_t(frames * align));
        const size_t first = split ? frames / 2 : frames;
        bool laterNotFinite = false;
        auto decode = [&](size_t from, size_t count, bool& notFinite) {
            float* out = slot.samples.data() + from * layout.channels;
            DecodeFrames(slot.raw.get() + from * align, count, layout, out);
            notFinite = layout.isFloat && !AllFinite(out, count * layout.channels);
        };
        std::thread later;
        if (first < frames)
            later = std::thread([&] { decode(first, frames - first, laterNotFinite); });
        decode(0, first, slot.notFinite);
        if (later.joinable())
            later.join();
        slot.notFinite = slot.notFinite || laterNotFinite;
    };

    uint64_t read = 0; // frames
    bool notFinite = false;
    Slot* now = &slots[0];
    Slot* following = &slots[1];
    load(0, *now, options.parallel);
    for (uint64_t pos = 0;;) {
        if (now->got < 0)
            return Result::Errno(Status::ReadFailed, now->error);
        // A data chunk that claims more than the file holds: measure what is
        // there, as the peak scan does.
        if (uint32_t(now->got) < align)
            break;
        const size_t frames = size_t(now->got) / align;
        notFinite = notFinite || now->notFinite;
        const float* samples = now->samples.data();
        const uint64_t after = pos + uint64_t(frames) * align;
        if (st) {
#if KADRUNE_HAVE_EBUR128
            ebur128_add_frames_float(st.get(), samples, frames);
#endif
            load(after, *now, false);
        } else if (options.parallel) {
            // Only the reader writes, and only into the other slot.
            std::thread io([&] { load(after, *following, true); });
            std::thread half([&] { peaks.Add(samples, frames); });
            std::thread rest([&] { otherPeaks.Add(samples, frames); });
            meter->Add(samples, frames);
            rest.join();
            half.join();
            io.join();
            std::swap(now, following);
        } else {
            peaks.Add(samples, frames);
            meter->Add(samples, frames);
            load(after, *now, false);
        }
        pos = after;
        read += frames;
        if (!scope.Step(pos))
            return Result::Fail(Status::Cancelled);
    }
    if (read == 0)
        return Result::Fail(Status::ReadFailed, "the data chunk holds no samples");

    LoudnessInfo m;
    if (st) {
#if KADRUNE_HAVE_EBUR128
        if (ebur128_loudness_global(st.get(), &m.integrated) != EBUR128_SUCCESS ||
            ebur128_loudness_range(st.get(), &m.range) != EBUR128_SUCCESS)
            return Result::Fail(Status::NotWave, "loudness could not be computed");
        for (unsigned c = 0; c < layout.channels; ++c) {
            double sp = 0, tp = 0;
            if (ebur128_sample_peak(st.get(), c, &sp) == EBUR128_SUCCESS)
                m.samplePeak = std::max(m.samplePeak, sp);
            if (ebur128_true_peak(st.get(), c, &tp) == EBUR128_SUCCESS)
                m.truePeak = std::max(m.truePeak, tp);
        }
#endif
    } else {
        m.integrated = meter->Integrated();
        m.range = meter->Range();
        m.samplePeak = std::max(peaks.SamplePeak(), otherPeaks.SamplePeak());
        m.truePeak = std::max(peaks.TruePeak(), otherPeaks.TruePeak());
    }
    m.seconds = double(read) / double(rate);
    m.tooShort = read * 10 < uint64_t(rate) * 4;
    m.notFinite = notFinite;
    m.valid = true;
    out = m;
    if (keep)
        *keep = std::move(meter);
    return Result::Success();
}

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
