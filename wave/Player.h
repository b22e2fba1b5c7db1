// SPDX-License-Identifier: MIT
// The streaming player: eight rotating buffers on the default output device,
// refilled from a snapshot of a clip through a file handle of its own.
#pragma once

#include <functional>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/WaveOut.h"
#include "wave/Convert.h"
#include "wave/WaveFile.h"

namespace kadrune {

class CPlayer {
public:
    // playedOut runs on the UI thread once the region has played out and the
    // last queued buffer came back; never after Stop. It may destroy the
    // player.
    explicit CPlayer(std::function<void()> playedOut) : m_onPlayedOut(std::move(playedOut)) {}
    ~CPlayer() { Stop(); }
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Opens the snapshot's file (Changed when it is no longer the file
    // listed), opens the device (DeviceFailed with its reason) and queues
    // the first buffers.
    Result Start(const ClipSnapshot& snapshot);
    bool IsPlaying() const;
    // Releases the device, the buffers, the file and the mailbox; nothing
    // still queued for the mailbox is handled afterwards.
    void Stop();
    void OnWomDone(WaveHeader* hdr);

    CRegionReader m_reader;
    std::unique_ptr<IWaveOut> m_hWaveOut;
    WaveHeader m_whdr[kPlayBuffers] = {};
    // Exists only while the device is open.
    std::unique_ptr<uint8_t[]> m_buffer;
    // Receives the device's completions; stands in for the hidden callback
    // window.
    std::unique_ptr<CMailbox<WaveHeader*>> m_pMailbox;
    uint64_t m_dwDone = 0;
    int m_bStop = 1;
    // A pending delivery format plays converted: each buffer takes one
    // source block through the converter (its last block with the tail).
    std::unique_ptr<CConverter> m_converter;
    WaveFormat m_played;         // the converted format (the source's without one)
    uint32_t m_sourceBlock = 0;  // source bytes per buffer
    uint32_t m_convertedRoom = 0; // converted bytes one buffer may hold
    uint32_t m_deviceBytes = 0;   // room of one device buffer

private:
    // Reads n bytes of the region into hdr's buffer, processed and in the
    // device's format; the bytes read from the file, 0 or less at the end.
    int32_t FillBuffer(WaveHeader& hdr, uint32_t n);
    void ReleaseDevice();

    std::function<void()> m_onPlayedOut;
};

} // namespace kadrune
