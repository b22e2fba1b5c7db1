// SPDX-License-Identifier: MIT
#include "Play.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "cli/Errors.h"
#include "platform/EventLoop.h"
#include "platform/WaveOut.h"
#include "cli/Report.h"
#include "cli/Texts.h"
#include "platform/Console.h"

namespace kadrune {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// A queue that wakes its owner when a completion arrives.
class CWakingLoop final : public CQueueLoop {
public:
    void Post(std::function<void()> fn) override
    {
        CQueueLoop::Post(std::move(fn));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted = true;
        }
        m_cv.notify_one();
    }

    void WaitForPost(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, timeout, [this] { return m_posted; });
        m_posted = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_posted = false;
};

// Counts the buffers the device still holds. The clip cannot tell: after a
// short region its unqueued headers stay prepared until Stop.
class CCountingDevice final : public IWaveOut {
public:
    CCountingDevice(std::unique_ptr<IWaveOut> inner, std::atomic<int>& queued)
        : m_inner(std::move(inner)), m_queued(queued)
    {
    }
    Result Prepare(WaveHeader* hdr) override { return m_inner->Prepare(hdr); }
    Result Unprepare(WaveHeader* hdr) override { return m_inner->Unprepare(hdr); }
    Result Write(WaveHeader* hdr) override
    {
        ++m_queued;
        Result r = m_inner->Write(hdr);
        if (!r)
            --m_queued;
        return r;
    }
    void Reset() override { m_inner->Reset(); }

private:
    std::unique_ptr<IWaveOut> m_inner;
    std::atomic<int>& m_queued;
};

class CCountingDriver final : public IWaveOutDriver {
public:
    explicit CCountingDriver(IWaveOutDriver& inner) : m_inner(inner) {}

    std::unique_ptr<IWaveOut> Open(const WaveFormat& format, WaveDoneCallback done) override
    {
        ++m_opens;
        // Posted before it is uncounted: a count of 0 means every completion
        // is already in the loop.
        auto counted = [this, done = std::move(done)](WaveHeader* hdr) {
            done(hdr);
            --m_queued;
        };
        std::unique_ptr<IWaveOut> dev = m_inner.Open(format, std::move(counted));
        if (!dev) {
            ++m_refusals;
            return nullptr;
        }
        return std::make_unique<CCountingDevice>(std::move(dev), m_queued);
    }

    std::string LastError() const override { return m_inner.LastError(); }

    int Queued() const { return m_queued; }
    bool Refused() const { return m_refusals > 0; }

private:
    IWaveOutDriver& m_inner;
    std::atomic<int> m_queued{0};
    int m_opens = 0;
    int m_refusals = 0;
};

} // namespace

int RunPlay(CWaveFile& clip)
{
    CWakingLoop loop;
    IEventLoop* prevLoop = &GetEventLoop();
    CCountingDriver driver(GetWaveOutDriver());
    IWaveOutDriver* prevDriver = &GetWaveOutDriver();
    SetEventLoop(&loop);
    SetWaveOutDriver(&driver);

    g_interrupted = 0;
    os::CatchInterrupt(&OnInterrupt);

    int status = 0;
    if (!clip.Play()) {
        if (driver.Refused()) {
            // The device's own words say why it refused (a channel count, a busy card).
            std::string message = IsPlayableFormat(clip.Format()) ? CliText(texts::kPlayNoDevice)
                                                               : CliText(texts::kPlayBadFormat);
            if (!clip.LastOpen().Reason().empty())
                message += "\n" + clip.LastOpen().Reason();
            cli::ReportFailure(clip.Path(), message);
        } else {
            cli::ReportNotWave(clip.Path(), clip);
        }
        status = 1;
    } else {
        while (!g_interrupted) {
            if (loop.RunOne())
                continue;
            // Nothing queued on the device and nothing waiting to refill.
            if (driver.Queued() == 0 && loop.Pending() == 0)
                break;
            loop.WaitForPost(std::chrono::milliseconds(50));
        }
    }
    clip.Stop();
    loop.Drain(); // what the reset reported goes to a mailbox that is gone

    os::RestoreInterrupt();
    SetWaveOutDriver(prevDriver);
    SetEventLoop(prevLoop);
    return status;
}

} // namespace kadrune
