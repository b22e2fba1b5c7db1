// SPDX-License-Identifier: MIT
// The loudness scan: the region read in blocks, decoded, and measured by
// our meters (or libebur128's), with its buffers drawn from one budget for
// the whole process, so a batch of scans holds only the blocks in flight.
#include "LoudnessScan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "jobs/ChannelWeights.h"
#include "jobs/TruePeak.h"
#include "platform/Barrier.h"
#include "platform/PageBuffer.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

// About 6 s of 16-bit stereo per block: few enough steps that the threads'
// meetings are lost in the work, enough that Cancel answers at once.
constexpr uint32_t kLoudnessBlock = 1u << 20;
// The threads meet once a block: on a busy machine each meeting waits for
// the others' turns on a core, so their blocks are larger.
constexpr uint32_t kParallelBlock = 4u << 20;

// The buffers of every scan at once (raw bytes and their decoded floats).
// A scan takes what it would like, or what is left, but not less than a
// floor; when not even that is left it waits for another scan to finish.
class CScanBudget {
public:
    static CScanBudget& Get()
    {
        static CScanBudget budget;
        return budget;
    }
    // Bytes granted, in [least, want]; *alone: no other scan holds any.
    size_t Take(size_t want, size_t least, bool* alone)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        least = std::min(least, kScanBudgetBytes);
        m_free.wait(lock, [&] { return m_left >= least; });
        // Beside others, half of what is left, so that the next scan gets some.
        const size_t share = m_holders == 0 ? m_left : m_left / 2;
        const size_t grant = std::clamp(share, least, std::max(least, want));
        *alone = m_holders == 0;
        m_left -= grant;
        ++m_holders;
        return grant;
    }
    void Give(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_left += bytes;
            --m_holders;
        }
        m_free.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    size_t m_left = kScanBudgetBytes;
    unsigned m_holders = 0;
};

class CBudgetGrant {
public:
    CBudgetGrant(size_t want, size_t least) : m_bytes(CScanBudget::Get().Take(want, least, &m_alone)) {}
    ~CBudgetGrant() { CScanBudget::Get().Give(m_bytes); }
    CBudgetGrant(const CBudgetGrant&) = delete;
    CBudgetGrant& operator=(const CBudgetGrant&) = delete;
    size_t Bytes() const { return m_bytes; }
    bool Alone() const { return m_alone; }

private:
    bool m_alone = false;
    size_t m_bytes;
};

bool AllFinite(const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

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

// One block's buffers: its raw bytes and their floats, in pages of their
// own, which go back to the system with the scan.
struct Slot {
    CPageBuffer rawPages, floatPages;
    uint8_t* raw = nullptr;
    float* samples = nullptr;
    int32_t got = 0; // bytes read, < 0 on an error
    int error = 0;
    bool notFinite = false;
};

// The helpers of a scan on threads, kept for the whole file: each block,
// one reads the next block and decodes its first half, one decodes the
// second half once it is read, and two take the halves of the channels'
// true peaks, while the caller runs the K-weighting. They meet at the start
// and the end of every block.
class CScanThreads {
public:
    using Task = std::function<void()>;
    // read: the next block into the other slot; decodeFirst/decodeSecond:
    // its halves once read; peaksA/peaksB: this block's true peaks.
    CScanThreads(Task read, Task decodeSecond, Task peaksA, Task peaksB)
        : m_start(5), m_read(2), m_end(5)
    {
        m_threads.emplace_back([this, read] { Loop([&] {
            read();
            m_read.arrive_and_wait();
        }); });
        m_threads.emplace_back([this, decodeSecond] { Loop([&] {
            m_read.arrive_and_wait();
            decodeSecond();
        }); });
        m_threads.emplace_back([this, peaksA] { Loop(peaksA); });
        m_threads.emplace_back([this, peaksB] { Loop(peaksB); });
    }
    ~CScanThreads()
    {
        m_stop = true;
        m_start.arrive_and_wait();
        for (std::thread& t : m_threads)
            t.join();
    }
    // One block: the helpers' turns beside `own`, on the calling thread.
    void Block(const Task& own)
    {
        m_start.arrive_and_wait();
        own();
        m_end.arrive_and_wait();
    }

private:
    template <class F>
    void Loop(F&& work)
    {
        for (;;) {
            m_start.arrive_and_wait();
            if (m_stop)
                return;
            work();
            m_end.arrive_and_wait();
        }
    }

    CBarrier m_start, m_read, m_end;
    bool m_stop = false; // written before the start it is read after
    std::vector<std::thread> m_threads;
};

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

    std::unique_ptr<ILoudnessReference> st;
    if (options.library) {
        st = options.library();
        if (!st || !st->Begin(wfx))
            return Result::Fail(Status::NotWave, "channels or sample rate cannot be measured");
    }

    const uint32_t align = layout.blockAlign;
    std::optional<AsWritten> fades;
    if (writtenAt && (HasFades(snapshot) || *writtenAt != 1000 || snapshot.edits.limiter))
        fades.emplace(snapshot, *writtenAt);
    // With fades, whole blocks of the writer's, so each block's gain is the one it writes.
    const uint32_t unit = fades ? fades->Block() : align;
    // A block's bytes and its floats, in one or two slots.
    const size_t perByte = 1 + (sizeof(float) * layout.channels + align - 1) / align;
    const bool wantThreads = options.parallel && !st;
    const size_t slotsWanted = wantThreads ? 2 : 1;
    const uint32_t preferred = std::max(unit, (wantThreads ? kParallelBlock : kLoudnessBlock) / unit * unit);
    const CBudgetGrant grant(slotsWanted * perByte * preferred, slotsWanted * perByte * unit);
    // Threads only for a scan alone: beside others, the cores are taken.
    const bool threads = wantThreads && grant.Alone();
    const size_t slotCount = threads ? 2 : 1;
    const uint32_t block = uint32_t(std::max<size_t>(unit, grant.Bytes() / (slotCount * perByte) / unit * unit));

    auto meter = std::make_unique<CKWeightedMeter>(rate, WeightFactors(wfx), options.isa);
    CTruePeakMeter peaks(layout.channels, rate, TruePeakFilter::WindowedSinc, options.isa);
    // With threads, the channels' true peaks are shared between two of them.
    CTruePeakMeter otherPeaks(layout.channels, rate, TruePeakFilter::WindowedSinc, options.isa);
    const unsigned half = (unsigned(layout.channels) + 1u) / 2u;
    if (threads) {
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

    // With threads, the next block is read and decoded into one slot while
    // the meters measure the other. Every meter sees its samples in the
    // file's order, so the figures are those of one thread.
    Slot slots[2];
    for (size_t k = 0; k < slotCount; ++k) {
        Slot& slot = slots[k];
        slot.rawPages = CPageBuffer(block);
        slot.floatPages = CPageBuffer(size_t(block / align) * layout.channels * sizeof(float));
        slot.raw = static_cast<uint8_t*>(slot.rawPages.Data());
        slot.samples = static_cast<float*>(slot.floatPages.Data());
        if (!slot.raw || !slot.samples)
            return Result::Fail(Status::ReadFailed, "no memory for the scan's blocks");
    }
    auto read = [&](uint64_t pos, Slot& slot) {
        const uint64_t left = length > pos ? (length - pos) / align * align : 0;
        slot.got = left == 0 ? 0 : reader.Read(slot.raw, uint32_t(std::min<uint64_t>(block, left)));
        slot.error = slot.got < 0 ? errno : 0;
        slot.notFinite = false;
        if (slot.got >= int32_t(align) && fades)
            fades->Apply(pos, slot.raw, uint32_t(size_t(slot.got) / align * align));
    };
    // Frames [from, to) of a slot read.
    auto decode = [&](Slot& slot, size_t from, size_t to, bool& notFinite) {
        if (slot.got < int32_t(align) || from >= to)
            return;
        float* at = slot.samples + from * layout.channels;
        DecodeFrames(slot.raw + from * align, to - from, layout, at);
        notFinite = layout.isFloat && !AllFinite(at, (to - from) * layout.channels);
    };
    auto frames = [&](const Slot& slot) { return slot.got < int32_t(align) ? size_t(0) : size_t(slot.got) / align; };

    Slot* now = &slots[0];
    Slot* following = threads ? &slots[1] : &slots[0];
    uint64_t after = 0;
    bool laterNotFinite = false;
    std::unique_ptr<CScanThreads> helpers;
    if (threads)
        helpers = std::make_unique<CScanThreads>(
            [&] {
                read(after, *following);
                decode(*following, 0, frames(*following) / 2, following->notFinite);
            },
            [&] { decode(*following, frames(*following) / 2, frames(*following), laterNotFinite); },
            [&] { peaks.Add(now->samples, frames(*now)); },
            [&] { otherPeaks.Add(now->samples, frames(*now)); });

    read(0, *now);
    decode(*now, 0, frames(*now), now->notFinite);
    uint64_t read_ = 0; // frames
    bool notFinite = false;
    for (uint64_t pos = 0;;) {
        if (now->got < 0)
            return Result::Errno(Status::ReadFailed, now->error);
        // A data chunk that claims more than the file holds: measure what is
        // there, as the peak scan does.
        const size_t n = frames(*now);
        if (n == 0)
            break;
        notFinite = notFinite || now->notFinite;
        const float* samples = now->samples;
        after = pos + uint64_t(n) * align;
        if (st) {
            st->Add(samples, n);
            read(after, *now);
            decode(*now, 0, frames(*now), now->notFinite);
        } else if (helpers) {
            laterNotFinite = false;
            helpers->Block([&] { meter->Add(samples, n); });
            following->notFinite = following->notFinite || laterNotFinite;
            std::swap(now, following);
        } else {
            peaks.Add(samples, n);
            meter->Add(samples, n);
            read(after, *now);
            decode(*now, 0, frames(*now), now->notFinite);
        }
        pos = after;
        read_ += n;
        if (!scope.Step(pos))
            return Result::Fail(Status::Cancelled);
    }
    helpers.reset();
    if (read_ == 0)
        return Result::Fail(Status::ReadFailed, "the data chunk holds no samples");

    LoudnessInfo m;
    if (st) {
        if (!st->Finish(m))
            return Result::Fail(Status::NotWave, "loudness could not be computed");
    } else {
        m.integrated = meter->Integrated();
        m.range = meter->Range();
        m.samplePeak = std::max(peaks.SamplePeak(), otherPeaks.SamplePeak());
        m.truePeak = std::max(peaks.TruePeak(), otherPeaks.TruePeak());
    }
    m.seconds = double(read_) / double(rate);
    m.tooShort = read_ * 10 < uint64_t(rate) * 4;
    m.notFinite = notFinite;
    m.valid = true;
    out = m;
    if (keep)
        *keep = std::move(meter);
    return Result::Success();
}

Result ScanLimiterPeaks(const ClipSnapshot& snapshot, float threshold, IProgress& progress,
                        std::vector<LimiterPeak>& out)
{
    const WaveFormat& wfx = snapshot.id.wfx;
    const FrameLayout layout = FrameLayoutOf(wfx);
    if (!CanDecode(layout))
        return Result::Fail(Status::NotWave, "sample format cannot be measured");
    const uint32_t align = layout.blockAlign;
    ClipSnapshot plain = snapshot;
    plain.edits.limiter.reset();
    const AsWritten written(plain, 1000);
    const uint32_t unit = written.Block();
    const size_t perByte = 1 + (sizeof(float) * layout.channels + align - 1) / align;
    const CBudgetGrant grant(perByte * std::max(unit, kLoudnessBlock / unit * unit), perByte * unit);
    const uint32_t block = uint32_t(std::max<size_t>(unit, grant.Bytes() / perByte / unit * unit));
    CPageBuffer raw(block), floats(size_t(block / align) * layout.channels * sizeof(float));
    if (!raw.Data() || !floats.Data())
        return Result::Fail(Status::ReadFailed, "no memory for the scan's blocks");
    CRegionReader reader;
    if (Result r = reader.Open(snapshot); !r)
        return r;
    const uint64_t length = snapshot.RegionLength();
    CProgressScope scope(progress);
    if (!scope.Begin(snapshot.id.path, length))
        return Result::Fail(Status::Cancelled);
    CTruePeakMeter peaks(layout.channels, wfx.nSamplesPerSec);
    uint8_t* bytes = static_cast<uint8_t*>(raw.Data());
    float* samples = static_cast<float*>(floats.Data());
    out.clear();
    for (uint64_t pos = 0; pos < length;) {
        const uint64_t left = (length - pos) / align * align;
        const int32_t got = left == 0 ? 0 : reader.Read(bytes, uint32_t(std::min<uint64_t>(block, left)));
        if (got < 0)
            return Result::Errno(Status::ReadFailed);
        const size_t n = size_t(got) / align;
        if (n == 0)
            break;
        written.Apply(pos, bytes, uint32_t(n * align));
        DecodeFrames(bytes, n, layout, samples);
        peaks.AddPeaksOver(samples, n, threshold, pos / align, out);
        pos += uint64_t(n) * align;
        if (!scope.Step(pos))
            return Result::Fail(Status::Cancelled);
    }
    return Result::Success();
}

} // namespace kadrune
