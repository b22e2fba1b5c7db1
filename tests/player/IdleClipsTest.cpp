// SPDX-License-Identifier: MIT
// What a listed clip costs while it does not play.
#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "support/WavBuilder.h"
#include "platform/ScriptedWaveOut.h"
#include "wave/WaveFile.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; its allocator is not glibc's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kadrune {
namespace {

size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Small blocks plus the ones malloc maps on their own.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

TEST(IdleClipsTest, TenThousandListedClipsHoldNoPlaybackBuffers)
{
    test::TempDir dir;
    const std::string path = (dir / "a-small-file-with-a-longish-name.wav").string();
    test::WavBuilder::Pcm(2, 44100, 16, test::Pattern(44100 * 4 / 10)).Write(path);
    constexpr size_t kClips = 10000;

    std::vector<std::unique_ptr<CWaveFile>> clips;
    clips.reserve(kClips);
    const size_t before = HeapInUse();
    for (size_t i = 0; i < kClips; ++i) {
        clips.push_back(std::make_unique<CWaveFile>());
        ASSERT_TRUE(clips.back()->SetFile(path));
    }
    const size_t idle = HeapInUse() - before;
    const size_t perClip = idle / kClips;
    std::printf("bytes per idle clip: %zu (object %zu)\n", perClip, sizeof(CWaveFile));
    RecordProperty("bytes_per_idle_clip", int(perClip));
    EXPECT_GE(perClip, sizeof(CWaveFile));
    EXPECT_LT(perClip, 1024u);

    // A clip that has played and stopped gives its buffers back.
    CQueueLoop loop;
    CScriptedWaveOutDriver driver;
    SetEventLoop(&loop);
    SetWaveOutDriver(&driver);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(clips[i]->Play());
        EXPECT_GE(HeapInUse() - before, idle + size_t(kPlayBuffers) * kBlockSize);
        clips[i]->Stop();
        driver.Clear(); // the record holds a copy of what was queued
    }
    loop.Drain();
    SetWaveOutDriver(nullptr);
    SetEventLoop(nullptr);
    // 100 clips keeping their buffers would hold 12.5 MiB more.
    EXPECT_LT(HeapInUse() - before, idle + 65536);
}

} // namespace
} // namespace kadrune
