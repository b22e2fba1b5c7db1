// SPDX-License-Identifier: MIT
#include "SilenceTrim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "wave/SampleCodec.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

namespace kadrune {

namespace {

constexpr uint32_t kSilenceBlock = 64 * 1024;

// Whether a sample's magnitude passes the threshold. Integer samples
// compare in whole container units (|v| > t and |v| > floor(t) agree for
// whole v), so the rule is exact for every depth; the bits below the valid
// ones carry nothing.
struct SoundTest {
    SampleLayout layout;
    uint16_t channels = 0;
    uint16_t align = 0;
    int64_t intLimit = 0;  // container units
    double floatLimit = 0; // full scale 1.0

    template <typename Codec>
    bool Loud(const Codec& codec, const uint8_t* p) const
    {
        if constexpr (Codec::kFloat) {
            return std::fabs(codec.Load(p)) > floatLimit;
        } else {
            const int64_t v = int64_t(codec.Load(p)) * (int64_t(1) << codec.pad);
            return (v < 0 ? -v : v) > intLimit;
        }
    }

    template <typename Codec>
    bool LoudFrame(const Codec& codec, const uint8_t* frame) const
    {
        for (uint16_t c = 0; c < channels; ++c)
            if (Loud(codec, frame + size_t(c) * Codec::kBytes))
                return true;
        return false;
    }

    // The number of silent frames at the start of the n frames at p.
    uint64_t SilentHead(const uint8_t* p, uint64_t n) const
    {
        uint64_t f = 0;
        WithCodec(layout, [&](const auto& codec) {
            while (f < n && !LoudFrame(codec, p + f * align))
                ++f;
        });
        return f;
    }

    // The frames up to and with the last sound one of the n frames at p.
    uint64_t UpToLastSound(const uint8_t* p, uint64_t n) const
    {
        uint64_t f = n;
        WithCodec(layout, [&](const auto& codec) {
            while (f > 0 && !LoudFrame(codec, p + (f - 1) * align))
                --f;
        });
        return f;
    }
};

bool MakeTest(const WaveFormat& wfx, double thresholdDb, SoundTest& t)
{
    t.layout = LayoutOf(wfx);
    t.channels = wfx.nChannels;
    t.align = wfx.nBlockAlign;
    if (!FrameHoldsSamples(wfx) || !HasCodec(t.layout))
        return false;
    const double ratio = std::pow(10.0, thresholdDb / 20.0);
    t.floatLimit = ratio;
    // A float container's full scale (2^63 for 64 bits) overflows the integer limit it never uses.
    if (!t.layout.isFloat) {
        const double fullScale = std::ldexp(1.0, 8 * t.layout.containerBytes - 1);
        t.intLimit = int64_t(std::floor(std::min(fullScale * ratio, 0x1p62)));
    }
    return true;
}

} // namespace

Result FindSound(CRiffFile& file, const WaveFormat& wfx, uint64_t dataOffset, uint64_t dataBytes,
                 TrimEnds ends, double thresholdDb, IProgress& progress, const std::string& text,
                 SoundSpan& out)
{
    SoundTest test;
    if (!MakeTest(wfx, thresholdDb, test))
        return Result::Fail(Status::NotWave, "sample format cannot be read");
    const uint64_t align = test.align;
    const uint64_t frames = dataBytes / align;
    const uint32_t block = uint32_t(kSilenceBlock / align * align);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[block]);

    CProgressScope scope(progress);
    if (!scope.Begin(text, dataBytes))
        return Result::Fail(Status::Cancelled);
    uint64_t done = 0; // bytes read, for the progress

    uint64_t first = 0;
    if (ends != TrimEnds::End) {
        file.Rewind();
        if (Result r = file.Seek(int64_t(dataOffset)); !r)
            return r;
        bool found = false;
        while (first < frames && !found) {
            const uint64_t want = std::min<uint64_t>(block, (frames - first) * align);
            if (file.Read(buf.get(), int32_t(want)) != int32_t(want))
                return Result::Fail(Status::ReadFailed, "the data chunk ends early");
            done += want;
            const uint64_t n = want / align;
            const uint64_t f = test.SilentHead(buf.get(), n);
            first += f;
            found = f < n;
            if (!scope.Step(done))
                return Result::Fail(Status::Cancelled);
        }
        if (!found) {
            out = SoundSpan{true, 0, 0};
            return Result::Success();
        }
    }

    // Backwards, never past the first sound: that frame is sound already.
    uint64_t end = frames;
    if (ends != TrimEnds::Start) {
        const uint64_t floor = ends == TrimEnds::End ? 0 : first + 1;
        bool found = false;
        while (end > floor && !found) {
            const uint64_t n = std::min<uint64_t>(block / align, end - floor);
            const uint64_t from = end - n;
            const int32_t want = int32_t(n * align);
            if (file.ReadDirect(dataOffset + from * align, buf.get(), want) != want)
                return Result::Fail(Status::ReadFailed, "the data chunk ends early");
            done += uint64_t(want);
            const uint64_t f = test.UpToLastSound(buf.get(), n);
            found = f > 0;
            end = from + f;
            if (!scope.Step(std::min(done, dataBytes)))
                return Result::Fail(Status::Cancelled);
        }
        if (ends == TrimEnds::End && !found) {
            out = SoundSpan{true, 0, 0};
            return Result::Success();
        }
        if (!found)
            end = first + 1;
    }
    out = SoundSpan{false, first, end};
    return Result::Success();
}

SilenceTrims TrimsForSound(const SoundSpan& sound, const WaveFormat& wfx, uint64_t dataBytes,
                           const SilenceOptions& options)
{
    SilenceTrims t;
    if (sound.silent || wfx.nBlockAlign == 0) {
        t.silent = sound.silent;
        t.skipOutAt = dataBytes;
        return t;
    }
    const uint64_t align = wfx.nBlockAlign;
    const uint64_t frames = dataBytes / align;
    const double m = std::clamp(options.marginSeconds, 0.0, kMaxTrimMargin);
    const uint64_t margin = uint64_t(std::llround(m * double(wfx.nSamplesPerSec)));
    const uint64_t first = sound.first > margin ? sound.first - margin : 0;
    const uint64_t end = frames - sound.end > margin ? sound.end + margin : frames;
    t.skipIn = first * align;
    // The end of the data, not of its whole frames, when nothing is cut there.
    t.skipOutAt = end == frames ? dataBytes : end * align;
    return t;
}

Result FindSilenceTrims(const CWaveFile& clip, const SilenceOptions& options, IProgress& progress,
                        SilenceTrims& out)
{
    // A handle of its own, checked against what was listed (Changed when the
    // file is no longer that one); it starts at the data chunk.
    std::unique_ptr<CRiffFile> file;
    if (Result r = OpenListed(clip.Identity(), file); !r)
        return r;
    const uint64_t dataOffset = file->Tell();
    SoundSpan sound;
    if (Result r = FindSound(*file, clip.Format(), dataOffset, clip.DataSize(), options.ends,
                             options.thresholdDb, progress, clip.Path(), sound);
        !r)
        return r;
    out = TrimsForSound(sound, clip.Format(), clip.DataSize(), options);
    return Result::Success();
}

void ApplySilenceTrims(CWaveFile& clip, const SilenceTrims& trims, TrimEnds ends)
{
    if (trims.silent)
        return;
    if (ends != TrimEnds::End)
        clip.SetSkipIn(trims.skipIn);
    if (ends != TrimEnds::Start)
        clip.SetSkipOutAt(trims.skipOutAt);
}

} // namespace kadrune
