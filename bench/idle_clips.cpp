// SPDX-License-Identifier: MIT
// Memory of a long list: 10,000 clips of the same small file, listed and
// idle, then each played and stopped once. Prints bytes per clip against the
// 131072 bytes of playback buffers a clip holds only while it plays.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ScriptedWaveOut.h"
#include "wave/WaveFile.h"

using namespace kadrune;

static size_t HeapInUse()
{
    // Small blocks plus the ones malloc maps on their own.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

int main(int argc, char** argv)
{
    const size_t count = argc > 1 ? size_t(std::atol(argv[1])) : 10000;
    const std::string path =
        (std::filesystem::temp_directory_path() / "kadrune-idle-clips.wav").string();
    {
        // A quarter second of 16-bit stereo at 44.1 kHz, written by the clip's own writer.
        CWaveWriter out(WaveFormat{kWaveFormatPcm, 2, 44100, 44100 * 4, 4, 16, 0});
        std::vector<uint8_t> silence(44100, 0);
        if (!out.CreateOutput(path) || out.WriteData(silence.data(), int32_t(silence.size())) < 0 ||
            !out.FinishOutput()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    std::vector<std::unique_ptr<CWaveFile>> clips;
    clips.reserve(count);
    const size_t before = HeapInUse();
    for (size_t i = 0; i < count; ++i) {
        clips.push_back(std::make_unique<CWaveFile>());
        if (!clips.back()->SetFile(path)) {
            std::fprintf(stderr, "cannot list %s\n", path.c_str());
            return 1;
        }
    }
    const size_t idle = HeapInUse() - before;

    CScriptedWaveOutDriver driver;
    SetWaveOutDriver(&driver);
    size_t playing = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!clips[i]->Play()) {
            std::fprintf(stderr, "cannot play %s\n", path.c_str());
            return 1;
        }
        if (i == 0)
            playing = HeapInUse() - before - idle; // buffers, file buffer, record
        clips[i]->Stop();
        driver.Clear(); // the record holds a copy of what was queued
    }
    DefaultQueueLoop().Drain();
    SetWaveOutDriver(nullptr);
    const size_t afterPlay = HeapInUse() - before;
    std::filesystem::remove(path);

    const double perIdle = double(idle) / double(count);
    std::printf("clips: %zu\n", count);
    std::printf("object size: %zu bytes\n", sizeof(CWaveFile));
    std::printf("bytes per idle clip: %.1f\n", perIdle);
    std::printf("bytes per clip after one play and stop each: %.1f\n",
                double(afterPlay) / double(count));
    std::printf("extra bytes while one clip plays: %zu\n", playing);
    std::printf("idle clip / playback buffers: %.4f\n", perIdle / double(kPlayBuffers * kBlockSize));
    std::printf("whole list: %.1f MiB\n", double(idle) / (1024.0 * 1024.0));
    return 0;
}
