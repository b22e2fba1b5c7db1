// SPDX-License-Identifier: MIT
// A waveform output driver for tests: nothing sounds, and the test decides
// when each queued buffer finishes.
//
//   CScriptedWaveOutDriver driver;
//   SetWaveOutDriver(&driver);          // Play now opens scripted devices
//   clip.Play();
//   driver.FinishNext();                 // the oldest queued buffer is done
//   DefaultQueueLoop().Drain();          // the clip handles the completion
//   driver.PlayAll(DefaultQueueLoop());  // or: finish and drain until silent
//   SetWaveOutDriver(nullptr);
//
// Completions are reported synchronously from FinishNext, FinishAll and
// Reset, in queue order, through the callback given at Open (the clip posts
// them to its mailbox, so they are handled when the test drains the loop).
// Every successful Write copies the bytes queued into `writes` and the
// header into `writeHeaders`.
// Refusals: `refuseOpen`, `refusePrepare`, `refuseWrite` refuse every call
// while set; `failPrepareAt` / `failWriteAt` refuse only the call with that
// index (0 = the first) counted since the driver was made or Clear() ran.
// Misuse that a real device would reject (queueing an unprepared or queued
// header, unpreparing a queued one, closing with buffers queued or headers
// still prepared) is counted in `misuses`; the call itself is refused.
// The driver must outlive its devices. Single-threaded.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "EventLoop.h"
#include "WaveOut.h"

namespace kadrune {

class CScriptedWaveOutDriver;

class CScriptedWaveOut final : public IWaveOut {
public:
    CScriptedWaveOut(CScriptedWaveOutDriver& driver, const WaveFormat& format,
                     WaveDoneCallback done);
    ~CScriptedWaveOut() override;

    Result Prepare(WaveHeader* hdr) override;
    Result Unprepare(WaveHeader* hdr) override;
    Result Write(WaveHeader* hdr) override;
    void Reset() override;

    // The oldest queued buffer is done and reported. false when none is queued.
    bool FinishNext();
    // Finishes what is queued now (not what completions queue later).
    size_t FinishAll();

    size_t Queued() const { return m_queue.size(); }
    size_t Prepared() const { return m_prepared.size(); }
    const WaveFormat& Format() const { return m_format; }

private:
    CScriptedWaveOutDriver& m_driver;
    WaveFormat m_format;
    WaveDoneCallback m_done;
    std::deque<WaveHeader*> m_queue;
    std::set<WaveHeader*> m_prepared;
};

class CScriptedWaveOutDriver final : public IWaveOutDriver {
public:
    std::unique_ptr<IWaveOut> Open(const WaveFormat& format, WaveDoneCallback done) override;
    std::string LastError() const override { return refuseOpen ? openError : std::string(); }
    // What LastError gives while refuseOpen is set.
    std::string openError = "no audio device";

    // The device opened last, while it is open; null otherwise.
    CScriptedWaveOut* Device() const { return m_device; }

    // Shortcuts on Device(); false / 0 when no device is open.
    bool FinishNext();
    size_t FinishAll();
    // Finishes buffers one at a time and drains the loop after each, until
    // nothing is queued and nothing is pending. Returns the buffers finished.
    size_t PlayAll(CQueueLoop& loop);

    // Forgets the record and the call counts (not the refusal settings).
    void Clear();
    // Every byte queued since the last Clear, in queue order.
    std::vector<uint8_t> WrittenBytes() const;

    // Settings.
    bool refuseOpen = false;
    bool checkFormat = true; // refuse what IsPlayableFormat refuses, as the real device does
    bool refusePrepare = false;
    bool refuseWrite = false;
    int failPrepareAt = -1;
    int failWriteAt = -1;

    // Record.
    int opens = 0;       // devices opened
    int openRefusals = 0;
    int closes = 0;      // devices destroyed
    int prepareCalls = 0;
    int writeCalls = 0;  // successful or not
    int resets = 0;
    int completions = 0; // buffers reported done
    int misuses = 0;
    std::vector<std::vector<uint8_t>> writes; // bytes of each successful Write
    std::vector<const WaveHeader*> writeHeaders; // the header of each successful Write

private:
    friend class CScriptedWaveOut;
    CScriptedWaveOut* m_device = nullptr;
};

} // namespace kadrune
