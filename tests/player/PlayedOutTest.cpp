// SPDX-License-Identifier: MIT
// The player's word that a clip ended by itself, on the scripted device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ScriptedWaveOut.h"
#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

namespace kadrune {
namespace {

constexpr uint32_t B = kBlockSize;

class PlayedOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEventLoop(&m_loop);
        SetWaveOutDriver(&m_driver);
    }
    void TearDown() override
    {
        m_clip.reset();
        m_loop.Drain();
        SetWaveOutDriver(nullptr);
        SetEventLoop(nullptr);
    }
    // An 8-bit mono clip over a fresh file.
    CWaveFile& MakeClip(uint32_t dataBytes)
    {
        const auto path = m_dir / ("clip" + std::to_string(++m_files) + ".wav");
        test::WavBuilder::Pcm(1, 8000, 8, test::Pattern(dataBytes)).Write(path);
        m_clip = std::make_unique<CWaveFile>();
        EXPECT_TRUE(m_clip->SetFile(path.string()));
        return *m_clip;
    }

    CQueueLoop m_loop;
    CScriptedWaveOutDriver m_driver;
    test::TempDir m_dir;
    std::unique_ptr<CWaveFile> m_clip;
    int m_files = 0;
};

// The listener hears of an end by itself exactly once, after the last buffer
// came back; never of a stop, nor of a region whose unqueued buffers keep it
// playing.
TEST_F(PlayedOutTest, IsToldOnceAfterTheLastBufferAndNeverAfterStop)
{
    struct Case {
        const char* name;
        uint32_t bytes;
        bool stopAfterOne; // Stop after the first completion
        int told;
    };
    const Case cases[] = {
        {"nine blocks play out", 9 * B, false, 1},
        {"a partial tenth block", 9 * B + 100, false, 1},
        {"exactly eight blocks keep one header", 8 * B, false, 0},
        {"stopped while playing", 14 * B, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = MakeClip(c.bytes);
        int told = 0;
        int playingWhenTold = -1;
        clip.m_onPlayedOut = [&] {
            ++told;
            playingWhenTold = clip.IsPlaying();
        };
        ASSERT_TRUE(clip.Play());
        if (c.stopAfterOne) {
            m_driver.FinishNext();
            m_loop.Drain();
            clip.Stop();
        }
        m_driver.PlayAll(m_loop);
        m_loop.Drain();
        EXPECT_EQ(told, c.told);
        if (c.told) {
            EXPECT_EQ(playingWhenTold, 0);
        }
        clip.Stop();
        m_loop.Drain();
        EXPECT_EQ(told, c.told) << "Stop is not an end by itself";
        m_driver.Clear();
    }
}

} // namespace
} // namespace kadrune
