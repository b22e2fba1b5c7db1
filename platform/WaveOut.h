// SPDX-License-Identifier: MIT
// Waveform output: a device opened for one PCM format that plays queued
// buffers in order and reports each finished buffer once, in queue order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Result.h"
#include "WaveFormat.h"

namespace kadrune {

constexpr uint32_t kWhdrDone = 0x01;
constexpr uint32_t kWhdrPrepared = 0x02;
constexpr uint32_t kWhdrInQueue = 0x10;

struct WaveHeader {
    uint8_t* lpData = nullptr;  // the clip's own record of "prepared"
    uint32_t dwBufferLength = 0;
    uint32_t dwFlags = 0;
    uint32_t dwLoops = 0;
};

// What a device answers a header it refuses (DeviceFailed).
inline Result BufferRefused()
{
    return Result::Fail(Status::DeviceFailed, "the device refused a buffer");
}

// One open device. Destroying it closes the device. A refusal is
// BufferRefused().
class IWaveOut {
public:
    virtual ~IWaveOut() = default;
    // On success the header may be queued until it is unprepared.
    virtual Result Prepare(WaveHeader* hdr) = 0;
    // Releases a prepared header that is not queued.
    virtual Result Unprepare(WaveHeader* hdr) = 0;
    // Queues a prepared header behind the others. When it has been played
    // it is marked done and its completion is reported.
    virtual Result Write(WaveHeader* hdr) = 0;
    // Output stops at once; every queued header is marked done and its
    // completion reported; nothing stays queued.
    virtual void Reset() = 0;
};

// Called from the device's own thread (or the test's) with each finished
// header; the receiver posts it to the UI thread.
using WaveDoneCallback = std::function<void(WaveHeader*)>;

class IWaveOutDriver {
public:
    virtual ~IWaveOutDriver() = default;
    // Opens the default device for the format. Null when the device or the
    // format is refused.
    virtual std::unique_ptr<IWaveOut> Open(const WaveFormat& format, WaveDoneCallback done) = 0;
    // Why the last Open failed, as the backend says it; empty when unknown.
    virtual std::string LastError() const { return {}; }
};

// A format that every backend plays as it stands: PCM of 8, 16 or 32 bits or
// 32-bit float, a block align of exactly one sample per channel, a rate
// above 0. The channel count is the device's to accept.
bool IsPlayableFormat(const WaveFormat& format);

// The driver that Play uses. Defaults to the real audio backend.
IWaveOutDriver& GetWaveOutDriver();
// Installs a driver (tests install a scripted one); null restores the default.
void SetWaveOutDriver(IWaveOutDriver* driver);

} // namespace kadrune
