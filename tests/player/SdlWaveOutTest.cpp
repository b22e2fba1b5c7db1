// SPDX-License-Identifier: MIT
// The real audio backend through SDL's disk driver, which writes every byte
// sent to the device into a file.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "support/WavBuilder.h"
#include "platform/WaveOut.h"

namespace kadrune {
namespace {

using test::Bytes;

// Completions arrive on the audio thread.
class Completions {
public:
    WaveDoneCallback Callback()
    {
        return [this](WaveHeader* h) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back(h);
            m_cv.notify_all();
        };
    }
    // Waits until n have arrived; a hang guard, not a measure.
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_done.size() >= n; });
    }
    std::vector<WaveHeader*> Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<WaveHeader*> m_done;
};

WaveFormat Format(uint16_t channels, uint16_t bits, uint32_t rate = 8000, uint16_t align = 0,
                  uint16_t tag = kWaveFormatPcm)
{
    WaveFormat f;
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = align ? align : uint16_t(channels * (bits / 8));
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = bits;
    return f;
}

class SdlWaveOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read when the audio subsystem starts (the driver) and at each open.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_raw.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        SetWaveOutDriver(nullptr);
    }

    test::TempDir m_dir;
    std::string m_raw = (m_dir / "device.raw").string();
};

struct PlayCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    std::vector<uint32_t> sizes;
};

void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class SdlPlayTest : public SdlWaveOutTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SdlPlayTest, PlaysQueuedBuffersInOrderBetweenSilence)
{
    const PlayCase& c = GetParam();
    const WaveFormat f = Format(c.channels, c.bits);
    const uint8_t silence = c.bits == 8 ? 0x80 : 0x00;
    Completions done;
    std::unique_ptr<IWaveOut> dev = GetWaveOutDriver().Open(f, done.Callback());
    ASSERT_NE(dev, nullptr);

    // Sample bytes that are never the silence byte.
    std::vector<Bytes> data;
    std::vector<WaveHeader> hdrs(c.sizes.size());
    Bytes expected;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        Bytes b(c.sizes[i]);
        for (size_t j = 0; j < b.size(); ++j)
            b[j] = uint8_t(1 + (i * 37 + j) % 127);
        expected.insert(expected.end(), b.begin(), b.end());
        data.push_back(std::move(b));
    }
    for (size_t i = 0; i < hdrs.size(); ++i) {
        hdrs[i].lpData = data[i].data();
        hdrs[i].dwBufferLength = uint32_t(data[i].size());
        ASSERT_TRUE(dev->Prepare(&hdrs[i]));
    }
    for (WaveHeader& h : hdrs)
        ASSERT_TRUE(dev->Write(&h));

    ASSERT_TRUE(done.WaitFor(hdrs.size()));
    std::vector<WaveHeader*> order = done.Done();
    ASSERT_EQ(order.size(), hdrs.size()) << "one completion per buffer";
    for (size_t i = 0; i < hdrs.size(); ++i) {
        EXPECT_EQ(order[i], &hdrs[i]) << "completion " << i;
        EXPECT_TRUE(hdrs[i].dwFlags & kWhdrDone);
        EXPECT_FALSE(hdrs[i].dwFlags & kWhdrInQueue);
        EXPECT_TRUE(dev->Unprepare(&hdrs[i]));
    }
    dev.reset();

    const Bytes raw = test::ReadAll(m_raw);
    size_t lead = 0;
    while (lead < raw.size() && raw[lead] == silence)
        ++lead;
    EXPECT_EQ(lead % f.nBlockAlign, 0u);
    ASSERT_GE(raw.size(), lead + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), raw.begin() + long(lead)))
        << "the device got other bytes than were queued";
    for (size_t i = lead + expected.size(); i < raw.size(); ++i)
        ASSERT_EQ(raw[i], silence) << "gap filled with something else at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SdlPlayTest,
    ::testing::Values(PlayCase{"u8mono", 1, 8, {1000, 3001, 7, 16384}},
                      PlayCase{"s16stereo", 2, 16, {1000, 3000, 52, 16384}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlWaveOutTest, ResetReturnsEveryQueuedBufferAtOnceInOrder)
{
    Completions done;
    std::unique_ptr<IWaveOut> dev = GetWaveOutDriver().Open(Format(1, 16), done.Callback());
    ASSERT_NE(dev, nullptr);
    // Four seconds each: far more than the reset takes to follow.
    std::vector<Bytes> data(4, Bytes(64000, 1));
    std::vector<WaveHeader> hdrs(4);
    for (size_t i = 0; i < hdrs.size(); ++i) {
        hdrs[i].lpData = data[i].data();
        hdrs[i].dwBufferLength = uint32_t(data[i].size());
        ASSERT_TRUE(dev->Prepare(&hdrs[i]));
        ASSERT_TRUE(dev->Write(&hdrs[i]));
    }
    EXPECT_FALSE(dev->Unprepare(&hdrs[3])) << "a queued header cannot be released";
    EXPECT_FALSE(dev->Write(&hdrs[3])) << "nor queued twice";

    dev->Reset();
    std::vector<WaveHeader*> order = done.Done();
    ASSERT_EQ(order.size(), hdrs.size());
    for (size_t i = 0; i < hdrs.size(); ++i) {
        EXPECT_EQ(order[i], &hdrs[i]);
        EXPECT_EQ(hdrs[i].dwFlags & (kWhdrDone | kWhdrInQueue), kWhdrDone);
        EXPECT_TRUE(dev->Unprepare(&hdrs[i]));
    }
    WaveHeader unprepared{data[0].data(), 100};
    EXPECT_FALSE(dev->Write(&unprepared)) << "only prepared headers are queued";
    dev.reset();
    EXPECT_EQ(done.Done().size(), hdrs.size()) << "nothing reported after the reset";
}

struct FormatCase {
    const char* name;
    WaveFormat format;
    bool playable;
    bool opens = playable; // a playable format the device still refuses (channels)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class SdlFormatTest : public SdlWaveOutTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SdlFormatTest, OpensOnlyWhatItPlaysAsItStands)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(IsPlayableFormat(c.format), c.playable);
    Completions done;
    std::unique_ptr<IWaveOut> dev = GetWaveOutDriver().Open(c.format, done.Callback());
    EXPECT_EQ(dev != nullptr, c.opens);
    // A refusal says why, in the backend's words.
    EXPECT_EQ(GetWaveOutDriver().LastError().empty(), c.opens) << GetWaveOutDriver().LastError();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SdlFormatTest,
    ::testing::Values(FormatCase{"u8mono", Format(1, 8), true},
                      FormatCase{"s16stereo", Format(2, 16, 44100), true},
                      FormatCase{"s16surround", Format(6, 16, 48000), true},
                      FormatCase{"eightChannels", Format(8, 8), true},
                      FormatCase{"bits24", Format(2, 24), false},
                      FormatCase{"bits32", Format(1, 32), true},
                      FormatCase{"float32", Format(2, 32, 44100, 0, kWaveFormatIeeeFloat), true},
                      FormatCase{"bits12", Format(1, 12, 8000, 2), false},
                      FormatCase{"nineChannels", Format(9, 8), true, false},
                      FormatCase{"noChannels", Format(0, 8, 8000, 1), false},
                      FormatCase{"paddedFrame", Format(1, 16, 8000, 4), false},
                      FormatCase{"rateZero", Format(1, 8, 0), false},
                      FormatCase{"float", Format(1, 16, 8000, 0, 3), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlWaveOutTest, DeviceThatCannotOpenGivesNullAndPrintsNothing)
{
    setenv("SDL_DISKAUDIOFILE", (m_dir / "missing" / "device.raw").c_str(), 1);
    const std::string errPath = (m_dir / "stderr.txt").string();
    std::fflush(stderr);
    int saved = dup(2);
    FILE* err = std::fopen(errPath.c_str(), "w");
    ASSERT_NE(err, nullptr);
    dup2(fileno(err), 2);
    Completions done;
    std::unique_ptr<IWaveOut> dev = GetWaveOutDriver().Open(Format(2, 16), done.Callback());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(err);
    EXPECT_EQ(dev, nullptr);
    EXPECT_TRUE(test::ReadAll(errPath).empty());
}

} // namespace
} // namespace kadrune
