// SPDX-License-Identifier: MIT
// The real waveform output: SDL2's audio callback plays the queued buffers.

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "Library.h"
#include "SdlApi.h"
#include "WaveOut.h"

namespace kadrune {

namespace {

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

SDL_LogOutputFunction g_sdlLog = nullptr;
void* g_sdlLogData = nullptr;

// Drivers announce themselves and their failures here; a failure reaches the
// program as a null device, and that is all it reports.
void SDLCALL QuietAudioLog(void*, int category, SDL_LogPriority priority, const char* message)
{
    if (category != SDL_LOG_CATEGORY_AUDIO && g_sdlLog)
        g_sdlLog(g_sdlLogData, category, priority, message);
}

// alsa-lib prints a dozen lines per failed open on a machine without a sound
// card, and SDL tries several layouts per open. SDL loads the same library
// later, so the handler set here is the one it uses.
void SilenceBackendDiagnostics(const SdlApi& sdl)
{
    sdl.LogGetOutputFunction(&g_sdlLog, &g_sdlLogData);
    sdl.LogSetOutputFunction(&QuietAudioLog, nullptr);
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
#if defined(__linux__)
    if (void* lib = os::OpenLibrary("libasound.so.2", nullptr)) {
        if (auto set = reinterpret_cast<SetHandler>(os::LibrarySymbol(lib, "snd_lib_error_set_handler")))
            set(&QuietAlsaError);
        // Stays loaded so the handler stays in place.
    }
#endif
}

// The loaded library once its audio is up; null and *error otherwise.
const SdlApi* InitAudioOnce(std::string* error)
{
    static std::string loadError;
    static const SdlApi* const sdl = [] {
        const SdlApi* api = Sdl(&loadError);
        if (!api)
            return api;
        SilenceBackendDiagnostics(*api);
        // The program and the command-line tool handle SIGINT themselves.
        api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (api->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            loadError = api->GetError();
            return static_cast<const SdlApi*>(nullptr);
        }
        return api;
    }();
    if (!sdl)
        *error = loadError;
    return sdl;
}

// About 40 ms per callback, a power of two as SDL prefers.
Uint16 FramesPerCallback(uint32_t rate)
{
    uint32_t frames = 256;
    while (frames < 4096 && frames * 2 <= rate / 25)
        frames *= 2;
    return Uint16(frames);
}

class CSdlWaveOut final : public IWaveOut {
public:
    CSdlWaveOut(const SdlApi& sdl, WaveDoneCallback done, uint8_t silence)
        : m_sdl(sdl), m_done(std::move(done)), m_silence(silence)
    {
        m_played.reserve(64);
    }

    ~CSdlWaveOut() override
    {
        // Joins the audio thread; nothing is reported after this.
        if (m_dev)
            m_sdl.CloseAudioDevice(m_dev);
    }

    bool Open(const WaveFormat& f)
    {
        SDL_AudioSpec want{};
        want.freq = int(f.nSamplesPerSec);
        want.format = f.wBitsPerSample == 8    ? AUDIO_U8
                      : f.wBitsPerSample == 16 ? AUDIO_S16LSB
                      : f.wFormatTag == kWaveFormatIeeeFloat ? AUDIO_F32LSB
                                                              : AUDIO_S32LSB;
        want.channels = Uint8(f.nChannels);
        want.samples = FramesPerCallback(f.nSamplesPerSec);
        want.callback = &CSdlWaveOut::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts for the hardware, we hand it our bytes.
        m_dev = m_sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_dev == 0)
            return false;
        m_sdl.PauseAudioDevice(m_dev, 0);
        return true;
    }

    Result Prepare(WaveHeader* h) override
    {
        if (!h || !h->lpData)
            return BufferRefused();
        Locked lock(m_sdl, m_dev);
        h->dwFlags |= kWhdrPrepared;
        return Result::Success();
    }

    Result Unprepare(WaveHeader* h) override
    {
        if (!h)
            return BufferRefused();
        Locked lock(m_sdl, m_dev);
        if (h->dwFlags & kWhdrInQueue)
            return BufferRefused();
        h->dwFlags &= ~kWhdrPrepared;
        return Result::Success();
    }

    Result Write(WaveHeader* h) override
    {
        if (!h || !h->lpData)
            return BufferRefused();
        Locked lock(m_sdl, m_dev);
        if (!(h->dwFlags & kWhdrPrepared) || (h->dwFlags & kWhdrInQueue))
            return BufferRefused();
        h->dwFlags = (h->dwFlags & ~kWhdrDone) | kWhdrInQueue;
        m_queue.push_back(h);
        return Result::Success();
    }

    void Reset() override
    {
        std::vector<WaveHeader*> finished;
        {
            Locked lock(m_sdl, m_dev);
            finished.swap(m_played);
            finished.insert(finished.end(), m_queue.begin(), m_queue.end());
            m_queue.clear();
            m_pos = 0;
            for (WaveHeader* h : finished)
                h->dwFlags = (h->dwFlags & ~kWhdrInQueue) | kWhdrDone;
            m_played.reserve(64);
        }
        for (WaveHeader* h : finished)
            m_done(h);
    }

private:
    struct Locked {
        Locked(const SdlApi& sdl, SDL_AudioDeviceID dev) : m_sdl(sdl), m_dev(dev)
        {
            m_sdl.LockAudioDevice(m_dev);
        }
        ~Locked() { m_sdl.UnlockAudioDevice(m_dev); }
        const SdlApi& m_sdl;
        SDL_AudioDeviceID m_dev;
    };

    static void SDLCALL Callback(void* user, Uint8* stream, int len)
    {
        static_cast<CSdlWaveOut*>(user)->Fill(stream, len);
    }

    // Runs on the audio thread with the device locked.
    void Fill(uint8_t* out, int len)
    {
        // What the previous call took has been handed to the device by now.
        for (WaveHeader* h : m_played) {
            h->dwFlags = (h->dwFlags & ~kWhdrInQueue) | kWhdrDone;
            m_done(h);
        }
        m_played.clear();

        while (len > 0 && !m_queue.empty()) {
            WaveHeader* h = m_queue.front();
            uint32_t n = std::min<uint32_t>(h->dwBufferLength - m_pos, uint32_t(len));
            std::memcpy(out, h->lpData + m_pos, n);
            out += n;
            len -= int(n);
            m_pos += n;
            if (m_pos >= h->dwBufferLength) {
                m_queue.pop_front();
                m_pos = 0;
                m_played.push_back(h);
            }
        }
        if (len > 0)
            std::memset(out, m_silence, size_t(len));
    }

    const SdlApi& m_sdl;
    WaveDoneCallback m_done;
    uint8_t m_silence;
    SDL_AudioDeviceID m_dev = 0;
    // Under the device lock:
    std::deque<WaveHeader*> m_queue;   // queued, in order; the front is playing
    uint32_t m_pos = 0;                // bytes of the front already played
    std::vector<WaveHeader*> m_played; // finished, reported at the next callback
};

class CSdlDriver final : public IWaveOutDriver {
public:
    std::unique_ptr<IWaveOut> Open(const WaveFormat& format, WaveDoneCallback done) override
    {
        m_error.clear();
        if (!done)
            return nullptr;
        if (!IsPlayableFormat(format)) {
            m_error = "the format cannot be played";
            return nullptr;
        }
        const SdlApi* sdl = InitAudioOnce(&m_error);
        if (!sdl)
            return nullptr;
        auto dev = std::make_unique<CSdlWaveOut>(*sdl, std::move(done),
                                                 format.wBitsPerSample == 8 ? 0x80 : 0x00);
        if (!dev->Open(format)) {
            m_error = sdl->GetError();
            return nullptr;
        }
        return dev;
    }

    std::string LastError() const override { return m_error; }

private:
    std::string m_error;
};

IWaveOutDriver* g_driver = nullptr;

} // namespace

IWaveOutDriver& GetWaveOutDriver()
{
    static CSdlDriver sdl;
    return g_driver ? *g_driver : sdl;
}

void SetWaveOutDriver(IWaveOutDriver* driver)
{
    g_driver = driver;
}

} // namespace kadrune
