// SPDX-License-Identifier: MIT
// The streaming player on the scripted device: the test decides when each
// queued buffer finishes and drains the completions itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/Reference.h"
#include "support/WavBuilder.h"
#include "platform/ScriptedWaveOut.h"
#include "wave/Player.h"
#include "wave/WaveFile.h"

namespace kadrune {
namespace {

using test::Bytes;

constexpr uint32_t B = kBlockSize;

struct Edits {
    int32_t level = 1000;
    int32_t feedIn = 0;
    int32_t feedOut = 0;
    uint32_t skipIn = 0;
    uint32_t skipOut = 0;
};

class PlayerTest : public ::testing::Test {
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

    // A clip over a fresh file of `dataBytes` pattern bytes.
    CWaveFile& MakeClip(uint16_t channels, uint16_t bits, uint32_t dataBytes,
                        const Edits& e = {}, uint32_t rate = 8000)
    {
        return MakeClipFrom(test::WavBuilder::Pcm(channels, rate, bits, test::Pattern(dataBytes)), e);
    }

    CWaveFile& MakeClipFrom(const test::WavBuilder& wav, const Edits& e = {})
    {
        m_path = (m_dir / ("clip" + std::to_string(++m_files) + ".wav")).string();
        wav.Write(m_path);
        m_clip = std::make_unique<CWaveFile>();
        EXPECT_TRUE(m_clip->SetFile(m_path));
        m_clip->SetLevel(e.level);
        m_clip->SetFeedIn(e.feedIn);
        m_clip->SetFeedOut(e.feedOut);
        m_clip->SetSkipIn(e.skipIn);
        m_clip->SetSkipOutAt(m_clip->DataSize() - e.skipOut);
        return *m_clip;
    }

    // What the clip's file holds in its region, processed by the reference
    // rendering with the clip's format and edits.
    Bytes Processed(const CWaveFile& like)
    {
        Bytes data;
        uint64_t claimed = 0;
        EXPECT_TRUE(test::RefDataChunk(test::ReadAll(m_path), &data, &claimed));
        const WaveFormat& f = like.Format();
        return test::RefRender(data, claimed, {f.nChannels, f.nSamplesPerSec, f.wBitsPerSample, f.nBlockAlign},
                               {like.Level(), like.FeedIn(), like.FeedOut(), like.SkipIn(), like.SkipOut()});
    }

    // Nothing of the playback is left on the clip.
    void ExpectReleased(const CWaveFile& clip)
    {
        // The player holds the device, the buffers, the mailbox and the file.
        EXPECT_EQ(nullptr, clip.Player());
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
        EXPECT_FALSE(clip.IsPlaying());
        EXPECT_EQ(m_driver.Device(), nullptr);
        EXPECT_EQ(m_driver.misuses, 0);
    }

    int HeaderIndex(const WaveHeader* h) const { return int(h - m_clip->Player()->m_whdr); }

    test::TempDir m_dir;
    std::string m_path;
    int m_files = 0;
    CQueueLoop m_loop;
    CScriptedWaveOutDriver m_driver;
    std::unique_ptr<CWaveFile> m_clip;
};

struct RegionCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t dataBytes;
    Edits edits;
    size_t writes;          // buffers queued over the whole playback
    int playingAfterEnd;    // IsPlaying once everything queued has finished
    uint32_t rate = 8000;
};

const RegionCase kRegions[] = {
    {"long16stereo", 2, 16, 20 * B + 100, {700, 1, 1, 4 * 1000, 4 * 333}, 20, 0},
    {"long8mono", 1, 8, 12 * B + 7, {1500, 2, 1, 3, 5}, 12, 0},
    {"exactly8", 1, 8, 8 * B, {}, 8, 1},
    {"exactly9", 2, 16, 9 * B, {500, 0, 1, 0, 0}, 9, 0},
    {"short", 2, 16, 3 * B + 40, {2000, 1, 0, 8, 0}, 4, 1},
    {"oneFrame", 1, 8, 1, {}, 1, 1},
    // Rates whose fades give gains with a fraction, in stereo.
    {"fades16stereo44k", 2, 16, 14 * B + 8, {1000, 1, 1, 0, 0}, 15, 0, 44100},
    {"fades8stereo11k", 2, 8, 10 * B, {900, 1, 1, 2, 0}, 10, 0, 11025},
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class PlayerRegionTest : public PlayerTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(PlayerRegionTest, PlaysTheProcessedRegionInOrderThenStops)
{
    const RegionCase& c = GetParam();
    CWaveFile& clip = MakeClip(c.channels, c.bits, c.dataBytes, c.edits, c.rate);
    const Bytes expected = Processed(clip);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(clip.Player(), nullptr) << "an idle clip holds no player and no buffers";

    ASSERT_TRUE(clip.Play());
    EXPECT_NE(clip.Player()->m_buffer, nullptr);
    EXPECT_TRUE(clip.IsPlaying());
    EXPECT_EQ(m_driver.writes.size(), std::min<size_t>(c.writes, kPlayBuffers));
    EXPECT_EQ(m_driver.Device()->Prepared(), size_t(kPlayBuffers));
    for (size_t i = 0; i < m_driver.writeHeaders.size(); ++i)
        EXPECT_EQ(m_driver.writeHeaders[i], &clip.Player()->m_whdr[i]) << "start fills headers 0 to 7";

    // Each completion refills the buffer that finished: the device plays the
    // headers in rotation.
    m_driver.PlayAll(m_loop);
    EXPECT_EQ(m_driver.writes.size(), c.writes);
    for (size_t i = 0; i < m_driver.writeHeaders.size(); ++i)
        EXPECT_EQ(HeaderIndex(m_driver.writeHeaders[i]), int(i % kPlayBuffers)) << "write " << i;
    for (size_t i = 0; i + 1 < m_driver.writes.size(); ++i)
        EXPECT_EQ(m_driver.writes[i].size(), size_t(B)) << "only the last block is short";
    EXPECT_TRUE(m_driver.WrittenBytes() == expected) << "bytes queued differ from the reference";
    EXPECT_EQ(clip.Player()->m_dwDone, clip.RegionLength());

    // Ended: the device, file and mailbox stay until Stop.
    EXPECT_EQ(clip.Player()->m_bStop, 1);
    EXPECT_EQ(clip.IsPlaying(), c.playingAfterEnd);
    EXPECT_NE(clip.Player()->m_hWaveOut, nullptr);
    EXPECT_EQ(1, test::OpenHandles(clip.Path())) << "the player keeps its own handle";
    EXPECT_EQ(m_driver.closes, 0);

    clip.Stop();
    ExpectReleased(clip);
    EXPECT_EQ(m_driver.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Regions, PlayerRegionTest, ::testing::ValuesIn(kRegions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ExactlyEightBlocksFirstCompletionReadsNothingAndStaysPrepared)
{
    CWaveFile& clip = MakeClip(1, 8, 8 * B);
    ASSERT_TRUE(clip.Play());
    ASSERT_TRUE(m_driver.FinishNext());
    m_loop.Drain();
    EXPECT_EQ(m_driver.writes.size(), 8u);
    EXPECT_EQ(clip.Player()->m_bStop, 1);
    EXPECT_NE(clip.Player()->m_whdr[0].lpData, nullptr) << "the header that found nothing stays prepared";
    m_driver.PlayAll(m_loop);
    EXPECT_NE(clip.Player()->m_whdr[0].lpData, nullptr);
    for (int i = 1; i < kPlayBuffers; ++i)
        EXPECT_EQ(clip.Player()->m_whdr[i].lpData, nullptr) << "header " << i << " retired";
    EXPECT_TRUE(clip.IsPlaying());
}

TEST_F(PlayerTest, NineBlocksFirstCompletionQueuesTheLastBlockAndSetsStop)
{
    CWaveFile& clip = MakeClip(2, 16, 9 * B);
    ASSERT_TRUE(clip.Play());
    EXPECT_EQ(clip.Player()->m_bStop, 0);
    ASSERT_TRUE(m_driver.FinishNext());
    m_loop.Drain();
    ASSERT_EQ(m_driver.writes.size(), 9u);
    EXPECT_EQ(m_driver.writeHeaders[8], &clip.Player()->m_whdr[0]);
    EXPECT_EQ(clip.Player()->m_bStop, 1);
    EXPECT_EQ(clip.Player()->m_dwDone, 9 * B);
}

TEST_F(PlayerTest, EmptyRegionStartsQueuesNothingAndPlaysUntilStop)
{
    CWaveFile& clip = MakeClip(1, 8, 4000, {1000, 0, 0, 2000, 2000});
    ASSERT_EQ(clip.RegionLength(), 0u);
    ASSERT_TRUE(clip.Play());
    EXPECT_TRUE(m_driver.writes.empty());
    EXPECT_EQ(m_driver.Device()->Prepared(), size_t(kPlayBuffers));
    EXPECT_EQ(m_driver.Device()->Queued(), 0u);
    EXPECT_EQ(m_loop.Drain(), 0u) << "no completion ever arrives";
    EXPECT_TRUE(clip.IsPlaying());
    clip.Stop();
    ExpectReleased(clip);
}

TEST_F(PlayerTest, PlayWhilePlayingRestartsFromTheStartTrimAndDropsOldCompletions)
{
    CWaveFile& clip = MakeClip(2, 16, 14 * B, {800, 1, 0, 4 * 500, 0});
    const Bytes expected = Processed(clip);
    ASSERT_TRUE(clip.Play());
    m_driver.FinishNext();
    m_driver.FinishNext();
    m_loop.Drain(); // two refills: blocks 8 and 9
    m_driver.FinishNext(); // completion left pending for the first playback
    ASSERT_EQ(m_loop.Pending(), 1u);
    m_driver.Clear();

    ASSERT_TRUE(clip.Play());
    EXPECT_EQ(m_driver.closes, 1) << "the first device was closed";
    EXPECT_EQ(m_driver.misuses, 0);
    EXPECT_EQ(m_driver.opens, 1);
    EXPECT_EQ(clip.Player()->m_dwDone, 8 * B);
    m_loop.Drain(); // the old completions reach a destroyed mailbox
    EXPECT_EQ(m_driver.writes.size(), 8u);
    EXPECT_EQ(clip.Player()->m_dwDone, 8 * B);

    m_driver.PlayAll(m_loop);
    EXPECT_TRUE(m_driver.WrittenBytes() == expected);
}

TEST_F(PlayerTest, StopIsSafeInEveryState)
{
    CWaveFile& clip = MakeClip(1, 8, 10 * B);
    clip.Stop(); // never played
    ExpectReleased(clip);
    EXPECT_EQ(m_driver.opens, 0);


    ASSERT_TRUE(clip.Play());
    m_driver.FinishNext(); // pending when the clip stops
    clip.Stop();
    ExpectReleased(clip);
    clip.Stop();
    ExpectReleased(clip);
    EXPECT_EQ(m_driver.resets, 1);
    EXPECT_EQ(m_driver.closes, 1);
    EXPECT_EQ(m_driver.completions, 8) << "the reset returns every queued buffer";
    EXPECT_GT(m_loop.Drain(), 0u);
    EXPECT_EQ(m_driver.writes.size(), 8u) << "no refill after Stop";
    ExpectReleased(clip);
}

TEST_F(PlayerTest, DeletingAPlayingClipHandlesNoCompletionAfterwards)
{
    MakeClip(2, 16, 12 * B);
    ASSERT_TRUE(m_clip->Play());
    m_driver.FinishNext();
    m_driver.FinishNext();
    ASSERT_EQ(m_loop.Pending(), 2u);
    m_clip.reset();
    EXPECT_EQ(m_driver.closes, 1);
    EXPECT_EQ(m_driver.resets, 1);
    EXPECT_EQ(m_driver.misuses, 0) << "every header unprepared, nothing queued at close";
    EXPECT_EQ(m_loop.Drain(), 8u); // 2 + the 6 the reset returned, all dropped
    EXPECT_EQ(m_driver.writes.size(), 8u);
}

struct RefusalCase {
    const char* name;
    test::WavBuilder wav;
    bool refuseOpen;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PlayerRefusedOpenTest : public PlayerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PlayerRefusedOpenTest, LeavesNothingOpen)
{
    CWaveFile& clip = MakeClipFrom(GetParam().wav);
    m_driver.refuseOpen = GetParam().refuseOpen;
    EXPECT_FALSE(clip.Play());
    ExpectReleased(clip);
    EXPECT_EQ(m_driver.openRefusals, 1);
    EXPECT_EQ(m_driver.opens, 0);
    EXPECT_EQ(m_loop.Pending(), 0u);
}

test::WavBuilder Padded16Mono()
{
    test::WavBuilder w;
    w.Fmt(1, 1, 8000, 32000, 4, 16).Data(test::Pattern(4000));
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PlayerRefusedOpenTest,
    ::testing::Values(RefusalCase{"noDevice", test::WavBuilder::Pcm(1, 8000, 8, test::Pattern(4000)), true},
                      RefusalCase{"noDevice24", test::WavBuilder::Pcm(2, 8000, 24, test::Pattern(6000)), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Formats the device once refused now reach it in a form it takes.
TEST_F(PlayerTest, WiderFormatsOpenTheDeviceConverted)
{
    struct Case {
        const char* name;
        test::WavBuilder wav;
        uint16_t channels, bits;
    } cases[] = {
        {"bits24", test::WavBuilder::Pcm(2, 8000, 24, test::Pattern(6000)), 2, 32},
        {"bits32", test::WavBuilder::Pcm(1, 8000, 32, test::Pattern(4000)), 1, 32},
        {"channels9", test::WavBuilder::Pcm(9, 8000, 8, test::Pattern(9000)), 9, 8},
        {"paddedFrame", Padded16Mono(), 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile& clip = MakeClipFrom(c.wav);
        EXPECT_TRUE(clip.Play());
        ASSERT_NE(m_driver.Device(), nullptr);
        EXPECT_EQ(m_driver.Device()->Format().nChannels, c.channels);
        EXPECT_EQ(m_driver.Device()->Format().wBitsPerSample, c.bits);
        clip.Stop();
        m_loop.Drain();
    }
}

TEST_F(PlayerTest, UnreadableFileFailsBeforeAnyDevice)
{
    CWaveFile& clip = MakeClip(1, 8, 1000);
    std::filesystem::remove(m_path);
    EXPECT_FALSE(clip.Play());
    ExpectReleased(clip);
    EXPECT_EQ(m_driver.openRefusals + m_driver.opens, 0);
}

struct StartFailure {
    const char* name;
    uint32_t dataBytes;
    int failPrepareAt;
    int failWriteAt;
};

const StartFailure kStartFailures[] = {
    {"firstPrepare", 12 * B, 0, -1},
    {"fourthPrepare", 12 * B, 3, -1},
    {"lastPrepare", 12 * B, 7, -1},
    {"prepareOfAnUnqueuedHeader", 2 * B, 5, -1},
    {"firstQueue", 12 * B, -1, 0},
    {"fifthQueue", 12 * B, -1, 4},
    {"lastQueue", 12 * B, -1, 7},
};

void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class PlayerStartFailureTest : public PlayerTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(PlayerStartFailureTest, UndoesEverything)
{
    const StartFailure& c = GetParam();
    CWaveFile& clip = MakeClip(2, 16, c.dataBytes);
    m_driver.failPrepareAt = c.failPrepareAt;
    m_driver.failWriteAt = c.failWriteAt;
    EXPECT_FALSE(clip.Play());
    ExpectReleased(clip); // misuses 0: nothing left queued or prepared at close
    EXPECT_EQ(m_driver.opens, 1);
    EXPECT_EQ(m_driver.closes, 1);
    EXPECT_EQ(m_driver.resets, 1);
    size_t written = m_driver.writes.size();
    EXPECT_EQ(m_driver.completions, int(written)) << "the reset returned what was queued";
    m_loop.Drain();
    EXPECT_EQ(m_driver.writes.size(), written);
    ExpectReleased(clip);

    // The clip plays normally afterwards.
    m_driver.failPrepareAt = m_driver.failWriteAt = -1;
    m_driver.Clear();
    ASSERT_TRUE(clip.Play());
    m_driver.PlayAll(m_loop);
    EXPECT_TRUE(m_driver.WrittenBytes() == Processed(clip));
}

INSTANTIATE_TEST_SUITE_P(StartFailures, PlayerStartFailureTest, ::testing::ValuesIn(kStartFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, RefusedRequeueDropsThatBufferAndTheOthersPlayOnInPlace)
{
    // The trimmed-off end and a chunk after the data must never sound, and
    // later blocks keep their place in the fades.
    const Bytes data = test::Pattern(14 * B + 300);
    test::WavBuilder wav = test::WavBuilder::Pcm(1, 8000, 8, data);
    wav.Chunk("LIST", Bytes(3 * B, 0x11));
    CWaveFile& clip = MakeClipFrom(wav, {900, 2, 2, 100, B + 500});
    const Bytes processed = Processed(clip);
    ASSERT_EQ(processed.size(), 13 * B - 300);
    ASSERT_TRUE(clip.Play());
    m_driver.failWriteAt = 8; // the first refill
    ASSERT_TRUE(m_driver.FinishNext());
    m_loop.Drain();
    EXPECT_EQ(m_driver.writes.size(), 8u);
    EXPECT_EQ(clip.Player()->m_bStop, 0);
    EXPECT_NE(clip.Player()->m_whdr[0].lpData, nullptr);

    m_driver.PlayAll(m_loop);
    Bytes expected = processed;
    expected.erase(expected.begin() + 8 * B, expected.begin() + 9 * B);
    EXPECT_TRUE(m_driver.WrittenBytes() == expected) << "block 8 alone is missing";
    EXPECT_EQ(clip.Player()->m_dwDone, clip.RegionLength());
    EXPECT_EQ(clip.Player()->m_bStop, 1);
    EXPECT_NE(clip.Player()->m_whdr[0].lpData, nullptr) << "out of the rotation, still prepared";
    EXPECT_TRUE(clip.IsPlaying());
    clip.Stop();
    ExpectReleased(clip);
}

TEST_F(PlayerTest, EveryRequeueRefusedLeavesAllHeadersPreparedUntilStop)
{
    CWaveFile& clip = MakeClip(1, 8, 20 * B);
    ASSERT_TRUE(clip.Play());
    m_driver.refuseWrite = true;
    EXPECT_EQ(m_driver.PlayAll(m_loop), 8u);
    EXPECT_EQ(m_driver.writes.size(), 8u);
    EXPECT_TRUE(clip.IsPlaying());
    for (const WaveHeader& h : clip.Player()->m_whdr)
        EXPECT_NE(h.lpData, nullptr);
    clip.Stop();
    ExpectReleased(clip);
}

TEST_F(PlayerTest, EditsMadeDuringPlayReachTheNextPlayOnly)
{
    // What plays is the clip as it was at Play: a trim or a level set while
    // it plays neither cuts the playback short nor changes its bytes.
    CWaveFile& clip = MakeClip(2, 16, 16 * B);
    const Bytes before = Processed(clip);
    ASSERT_TRUE(clip.Play());
    ASSERT_EQ(clip.Player()->m_dwDone, 8 * B);
    clip.SetSkipOutAt(5 * B);
    clip.SetLevel(300);
    m_driver.PlayAll(m_loop);
    EXPECT_EQ(m_driver.writes.size(), 16u);
    EXPECT_TRUE(m_driver.WrittenBytes() == before);

    m_driver.Clear();
    const Bytes after = Processed(clip);
    ASSERT_EQ(after.size(), 5u * B);
    ASSERT_TRUE(clip.Play());
    m_driver.PlayAll(m_loop);
    EXPECT_TRUE(m_driver.WrittenBytes() == after);
}

TEST_F(PlayerTest, DataChunkLongerThanTheFileEndsAtTheLastByteRead)
{
    const Bytes body = test::Pattern(10 * B + 100);
    test::WavBuilder wav;
    wav.Fmt(1, 1, 8000, 8000, 1, 8).DataClaiming(12 * B, body);
    CWaveFile& clip = MakeClipFrom(wav);
    ASSERT_TRUE(clip.Play());
    m_driver.PlayAll(m_loop);
    EXPECT_TRUE(m_driver.WrittenBytes() == body);
    EXPECT_EQ(clip.Player()->m_bStop, 1);
    EXPECT_TRUE(clip.IsPlaying()) << "the buffer whose read failed stays prepared";
    clip.Stop();
    ExpectReleased(clip);
}

// The scripted device itself refuses what a real one would.
TEST(ScriptedWaveOutTest, CountsMisuseAndRefusesIt)
{
    CScriptedWaveOutDriver driver;
    std::vector<WaveHeader*> done;
    WaveFormat f{kWaveFormatPcm, 1, 8000, 8000, 1, 8, 0};
    std::unique_ptr<IWaveOut> dev = driver.Open(f, [&](WaveHeader* h) { done.push_back(h); });
    ASSERT_NE(dev, nullptr);
    uint8_t a[4] = {1, 2, 3, 4}, b[2] = {5, 6};
    WaveHeader ha{a, 4}, hb{b, 2};
    EXPECT_FALSE(dev->Write(&ha)) << "not prepared";
    EXPECT_FALSE(dev->Unprepare(&ha)) << "not prepared";
    EXPECT_EQ(driver.misuses, 2);
    ASSERT_TRUE(dev->Prepare(&ha));
    ASSERT_TRUE(dev->Prepare(&hb));
    ASSERT_TRUE(dev->Write(&ha));
    EXPECT_FALSE(dev->Write(&ha)) << "already queued";
    EXPECT_FALSE(dev->Unprepare(&ha)) << "queued";
    EXPECT_EQ(driver.misuses, 4);
    ASSERT_TRUE(dev->Write(&hb));
    EXPECT_EQ(driver.WrittenBytes(), (Bytes{1, 2, 3, 4, 5, 6}));
    dev->Reset();
    EXPECT_EQ(done, (std::vector<WaveHeader*>{&ha, &hb}));
    EXPECT_TRUE(ha.dwFlags & kWhdrDone);
    EXPECT_FALSE(hb.dwFlags & kWhdrInQueue);
    EXPECT_TRUE(dev->Unprepare(&ha));
    dev.reset(); // hb still prepared
    EXPECT_EQ(driver.misuses, 5);
    EXPECT_EQ(driver.Device(), nullptr);
}

} // namespace
} // namespace kadrune
