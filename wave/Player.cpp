// SPDX-License-Identifier: MIT
// The streaming player: eight rotating buffers on the default output device,
// refilled from the clip's file as the device hands them back.
#include <functional>
#include <algorithm>
#include <cstring>
#include <memory>

#include "Player.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

// What a refill turns one block of the region into for the device.
struct DeviceBlock {
    WaveFormat format;      // the device's format
    uint32_t sourceBytes;   // bytes of the region per buffer: whole frames
    uint32_t deviceBytes;   // room one converted buffer needs
    bool convert;           // false when the device takes the bytes as they lie
};

// Output frames one buffer of a converted playback holds at most; the
// source blocks are made small enough for their converted frames.
constexpr uint32_t kConvertedFrames = 65536;

DeviceBlock PlanDevice(const WaveFormat& wfx)
{
    DeviceBlock plan;
    plan.format = DeviceFormat(wfx);
    plan.sourceBytes = BlockBytes(wfx, kBlockSize);
    const uint32_t frames = wfx.nBlockAlign ? plan.sourceBytes / wfx.nBlockAlign : 0;
    plan.convert = NeedsConversion(wfx);
    plan.deviceBytes = plan.convert ? frames * plan.format.nBlockAlign : plan.sourceBytes;
    if (plan.deviceBytes < plan.sourceBytes)
        plan.deviceBytes = plan.sourceBytes;
    return plan;
}

} // namespace

int32_t CPlayer::FillBuffer(WaveHeader& hdr, uint32_t n)
{
    if (m_converter) {
        // Converted into the scratch behind the buffers, then for the device.
        const WaveFormat& wfx = m_reader.Snapshot().id.wfx;
        const DeviceBlock plan = PlanDevice(m_played);
        const size_t room = size_t(kPlayBuffers) * m_deviceBytes;
        uint8_t* source = m_buffer.get() + room;
        uint8_t* converted = source + m_sourceBlock;
        const uint64_t at = m_dwDone;
        const int32_t r = m_reader.Read(source, n);
        if (r <= 0)
            return r;
        ApplyEnvelope(wfx, m_reader.Snapshot().edits, m_reader.RegionLength(), at, r, source);
        uint32_t bytes = 0;
        const CConverter::Sink sink = [&](const uint8_t* p, uint32_t k) {
            // Past the buffer's room (the filter's tail at a large ratio) is
            // not heard; a save still writes it.
            const uint32_t take = std::min(k, m_convertedRoom - bytes);
            std::memcpy(converted + bytes, p, take);
            bytes += take;
            return true;
        };
        m_converter->Push(source, uint32_t(r), sink);
        // The region's last block brings the tail.
        if (at + n >= m_reader.RegionLength())
            m_converter->Finish(sink);
        hdr.dwBufferLength = plan.convert ? ConvertForDevice(m_played, converted, bytes, hdr.lpData) : bytes;
        if (!plan.convert)
            std::memcpy(hdr.lpData, converted, bytes);
        return r;
    }
    // Converted formats are read into the scratch block behind the buffers
    // and widened or narrowed into the device's buffer.
    const WaveFormat& wfx = m_reader.Snapshot().id.wfx;
    const DeviceBlock plan = PlanDevice(wfx);
    uint8_t* read = plan.convert ? m_buffer.get() + size_t(kPlayBuffers) * plan.deviceBytes : hdr.lpData;
    int32_t r = m_reader.Read(read, n);
    if (r <= 0)
        return r;
    ApplyEnvelope(wfx, m_reader.Snapshot().edits, m_reader.RegionLength(), m_dwDone, r, read);
    hdr.dwBufferLength = plan.convert ? ConvertForDevice(wfx, read, uint32_t(r), hdr.lpData) : uint32_t(r);
    return r;
}

Result CWaveFile::Play()
{
    Stop();
    // The clip outlives its player; the player is gone before the clip is.
    m_player = std::make_unique<CPlayer>([this] {
        if (m_onPlayedOut)
            m_onPlayedOut();
    });
    m_lastError = m_player->Start(Snapshot());
    if (!m_lastError)
        m_player.reset();
    return m_lastError;
}

bool CWaveFile::IsPlaying() const
{
    return m_player && m_player->IsPlaying();
}

void CWaveFile::Stop()
{
    // Taken out first: the player's end may run listeners that look here.
    std::unique_ptr<CPlayer> player = std::move(m_player);
    player.reset();
}

Result CPlayer::Start(const ClipSnapshot& snapshot)
{
    Stop();
    if (Result r = m_reader.Open(snapshot); !r)
        return r;

    const WaveFormat& source = snapshot.id.wfx;
    m_played = ConvertedFormat(source, snapshot.edits.target);
    m_sourceBlock = BlockBytes(source, kBlockSize);
    m_converter.reset();
    if (Converts(source, m_played)) {
        // Source blocks whose converted frames fit one buffer.
        const uint64_t frames = std::max<uint64_t>(
            1, std::min<uint64_t>(m_sourceBlock / source.nBlockAlign,
                                  uint64_t(kConvertedFrames / 2) * source.nSamplesPerSec /
                                      m_played.nSamplesPerSec));
        m_sourceBlock = uint32_t(frames * source.nBlockAlign);
        m_convertedRoom = kConvertedFrames * m_played.nBlockAlign;
        m_converter = std::make_unique<CConverter>();
        if (Result r = m_converter->Open(source, m_played, snapshot.edits.target.dither,
                                         DitherSeed(snapshot.id.path, snapshot.id.dataSize),
                                         snapshot.RegionLength() / source.nBlockAlign);
            !r) {
            m_converter.reset();
            m_reader.Close();
            return r;
        }
    }
    DeviceBlock plan = PlanDevice(m_played);
    if (m_converter) {
        plan.sourceBytes = m_sourceBlock;
        plan.deviceBytes = kConvertedFrames * std::max<uint32_t>(plan.format.nBlockAlign, m_played.nBlockAlign);
    }
    m_deviceBytes = plan.deviceBytes;
    // A fresh mailbox per playback: completions posted to an earlier one are
    // dropped with it.
    m_pMailbox = std::make_unique<CMailbox<WaveHeader*>>(
        GetEventLoop(), [this](WaveHeader* hdr) { OnWomDone(hdr); });
    CMailbox<WaveHeader*>* mailbox = m_pMailbox.get();
    // The device is closed before the mailbox is destroyed, so the pointer
    // outlives every call of this callback.
    IWaveOutDriver& driver = GetWaveOutDriver();
    m_hWaveOut = driver.Open(plan.format, [mailbox](WaveHeader* hdr) { mailbox->Post(hdr); });
    if (!m_hWaveOut) {
        Result failed = Result::Fail(Status::DeviceFailed, driver.LastError());
        m_reader.Close();
        m_pMailbox.reset();
        return failed;
    }
    m_buffer = std::make_unique_for_overwrite<uint8_t[]>(
        size_t(kPlayBuffers) * plan.deviceBytes +
        (m_converter ? size_t(m_sourceBlock) + m_convertedRoom : plan.convert ? plan.sourceBytes : 0));

    const uint64_t length = m_reader.RegionLength();
    m_dwDone = 0;
    m_bStop = 0;

    for (int i = 0; i < kPlayBuffers; ++i) {
        WaveHeader& hdr = m_whdr[i];
        hdr = WaveHeader{};
        hdr.lpData = m_buffer.get() + size_t(i) * plan.deviceBytes;
        hdr.dwBufferLength = plan.deviceBytes;
        if (Result r = m_hWaveOut->Prepare(&hdr); !r) {
            hdr.lpData = nullptr;
            Stop();
            return r;
        }
        if (m_dwDone < length) {
            uint32_t n = length - m_dwDone < plan.sourceBytes ? uint32_t(length - m_dwDone) : plan.sourceBytes;
            int32_t r = FillBuffer(hdr, n);
            if (r > 0) {
                if (Result w = m_hWaveOut->Write(&hdr); !w) {
                    Stop();
                    return w;
                }
                m_dwDone += uint32_t(r);
            }
        }
        // Otherwise the header stays prepared but unqueued.
    }
    return Result::Success();
}

bool CPlayer::IsPlaying() const
{
    if (!m_hWaveOut)
        return false;
    for (const WaveHeader& hdr : m_whdr) {
        if (hdr.lpData)
            return true;
    }
    return false;
}

void CPlayer::Stop()
{
    ReleaseDevice();
    m_reader.Close();
}

void CPlayer::ReleaseDevice()
{
    // Set first: a completion dispatched after this can only retire.
    m_bStop = 1;
    if (m_hWaveOut) {
        m_hWaveOut->Reset();
        for (WaveHeader& hdr : m_whdr) {
            if (hdr.lpData)
                (void)m_hWaveOut->Unprepare(&hdr);
            hdr.lpData = nullptr;
        }
        m_hWaveOut.reset();
    }
    // The completions the reset reported are still queued for this mailbox;
    // destroying it drops them.
    m_pMailbox.reset();
    m_buffer.reset();
}

void CPlayer::OnWomDone(WaveHeader* hdr)
{
    std::less<const WaveHeader*> before;
    if (!m_hWaveOut || before(hdr, m_whdr) || !before(hdr, m_whdr + kPlayBuffers))
        return;
    if (m_bStop) {
        if (hdr->lpData)
            (void)m_hWaveOut->Unprepare(hdr);
        hdr->lpData = nullptr;
        // Last: the listener may stop or replay the clip.
        if (!IsPlaying() && m_onPlayedOut)
            m_onPlayedOut();
        return;
    }
    hdr->dwFlags &= ~kWhdrDone;
    hdr->dwLoops = 0;

    const uint64_t length = m_reader.RegionLength();
    const uint32_t block = m_sourceBlock;
    // Trims shrunk under the playing clip count as nothing left.
    const uint64_t remaining = m_dwDone < length ? length - m_dwDone : 0;
    uint32_t n = block;
    if (remaining <= block) {
        m_bStop = 1;
        n = uint32_t(remaining);
    }
    int32_t r = n ? FillBuffer(*hdr, n) : 0;
    if (r <= 0) {
        m_bStop = 1;
        return;
    }
    // Counted even when the device refuses the buffer (which then drops out
    // of the rotation): the bytes left the file, and a count that lagged
    // behind the file position would shift later blocks in the fades and read
    // past the end trim.
    m_dwDone += uint32_t(r);
    (void)m_hWaveOut->Write(hdr);
}

} // namespace kadrune
