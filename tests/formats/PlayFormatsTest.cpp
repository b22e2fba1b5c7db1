// SPDX-License-Identifier: MIT
// Playback of every coding on the scripted device: the refill hands the
// device the rendered region in a format it takes (U8, S16, S32, F32).
#include <gtest/gtest.h>

#include "FormatFixtures.h"
#include "platform/ScriptedWaveOut.h"
#include "jobs/Jobs.h"
#include "wave/WaveFile.h"
#include "support/WavBuilder.h"

namespace kadrune::test {
namespace {

constexpr uint32_t kRate = 8000;

// The device's bytes for rendered samples, by the rule: 24-bit samples
// become the high bytes of 32, 64-bit floats are rounded to 32; the rest
// go as they lie.
Bytes ForDevice(const Coding& c, const Bytes& rendered)
{
    if (c.container == 3) {
        Bytes out;
        for (size_t i = 0; i + 3 <= rendered.size(); i += 3)
            out.insert(out.end(), {0, rendered[i], rendered[i + 1], rendered[i + 2]});
        return out;
    }
    if (c.isFloat && c.container == 8) {
        Bytes out(rendered.size() / 2);
        for (size_t i = 0; i < rendered.size() / 8; ++i) {
            double d;
            std::memcpy(&d, rendered.data() + 8 * i, 8);
            float f = float(d);
            std::memcpy(out.data() + 4 * i, &f, 4);
        }
        return out;
    }
    return rendered;
}

class PlayFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetEventLoop(&m_loop);
        SetWaveOutDriver(&m_driver);
    }
    void TearDown() override
    {
        m_loop.Drain();
        SetWaveOutDriver(nullptr);
        SetEventLoop(nullptr);
    }
    CQueueLoop m_loop;
    CScriptedWaveOutDriver m_driver;
    TempDir m_dir;
};

TEST_F(PlayFormatsTest, RefillsConvertTheRenderedRegionForTheDevice)
{
    struct Expect {
        uint16_t tag, bits;
    };
    for (const Coding& c : AllCodings()) {
        SCOPED_TRACE(c.name);
        // More blocks than buffers, so refills convert too; a region trimmed
        // at both ends keeps its place in the clip for the fades.
        const size_t align = size_t(c.channels) * c.container;
        const size_t frames = 20 * 16384 / align + 7;
        const Bytes data = SampleBytes(c, frames, 11);
        const std::filesystem::path path = m_dir / (std::string(c.name) + ".wav");
        WriteAll(path, WaveFile(c, kRate, data, c.tag != 1));
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string()));
        clip.SetLevel(700);
        clip.SetFeedOut(1);
        clip.SetSkipIn(align * 3);
        clip.SetSkipOutAt(data.size() - align * 5);
        m_driver.Clear();
        ASSERT_TRUE(clip.Play());
        ASSERT_NE(nullptr, m_driver.Device());
        const WaveFormat& dev = m_driver.Device()->Format();
        const Expect want = c.isFloat ? Expect{3, 32}
                            : c.container >= 3 ? Expect{1, 32}
                                               : Expect{1, uint16_t(c.container * 8)};
        EXPECT_EQ(want.tag, dev.wFormatTag);
        EXPECT_EQ(want.bits, dev.wBitsPerSample);
        EXPECT_EQ(c.channels, dev.nChannels);
        EXPECT_EQ(c.channels * want.bits / 8, dev.nBlockAlign);
        m_driver.PlayAll(m_loop);
        const Bytes region(data.begin() + long(align * 3), data.end() - long(align * 5));
        const Bytes expect = ForDevice(c, Reference(c, kRate, region, 700, 0, 1));
        EXPECT_EQ(expect.size(), m_driver.WrittenBytes().size());
        EXPECT_TRUE(expect == m_driver.WrittenBytes());
        // Every buffer holds whole frames of the device.
        for (const std::vector<uint8_t>& w : m_driver.writes)
            EXPECT_EQ(0u, w.size() % dev.nBlockAlign);
        clip.Stop();
    }
}

// A pending delivery format is heard: the device gets the samples a save
// would write, block for block, with the same dither.
TEST_F(PlayFormatsTest, APendingConversionPlaysWhatTheExportWrites)
{
    const Coding c{"pcm24", 1, 1, 2, 3, 24, false, 16, "24"};
    struct Case {
        TargetFormat target;
        uint16_t deviceBits;
    } cases[] = {
        {{44100, TargetCoding::Int16, 0, DitherMode::Tpdf}, 16},
        {{22050, TargetCoding::Int16, 1, DitherMode::Shaped}, 16},
        {{96000, TargetCoding::Int16, 0, DitherMode::None}, 16},
        {{0, TargetCoding::Int8, 1, DitherMode::Tpdf}, 8},
    };
    const size_t frames = 48000 * 2 + 13;
    const Bytes data = SampleBytes(c, frames, 5);
    const std::filesystem::path path = m_dir / "take.wav";
    WriteAll(path, WaveFile(c, 48000, data, false));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target.rate);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile(path.string()));
        clip.SetLevel(800);
        clip.SetFeedIn(1);
        ASSERT_TRUE(clip.SetTarget(k.target));
        const std::filesystem::path out = m_dir / "out.wav";
        std::filesystem::remove(out);
        RecordingProgress progress;
        ASSERT_TRUE(RunExportRegion(clip, out.string(), progress));
        // A plain 16-byte record and no other chunk: the data follows at 44.
        const Bytes file = ReadAll(out);
        ASSERT_GT(file.size(), 44u);
        const size_t size = size_t(file[40]) | size_t(file[41]) << 8 | size_t(file[42]) << 16 | size_t(file[43]) << 24;
        ASSERT_LE(44 + size, file.size());
        const Bytes written(file.begin() + 44, file.begin() + long(44 + size));

        m_driver.Clear();
        ASSERT_TRUE(clip.Play());
        ASSERT_NE(nullptr, m_driver.Device());
        const WaveFormat& dev = m_driver.Device()->Format();
        EXPECT_EQ(dev.nSamplesPerSec, clip.OutputFormat().nSamplesPerSec);
        EXPECT_EQ(dev.nChannels, clip.OutputFormat().nChannels);
        EXPECT_EQ(dev.wBitsPerSample, k.deviceBits);
        m_driver.PlayAll(m_loop);
        EXPECT_EQ(written.size(), m_driver.WrittenBytes().size());
        EXPECT_TRUE(written == m_driver.WrittenBytes());
        clip.Stop();
    }
}

// A device that refuses the format leaves its reason on the clip.
class RefusingDriver final : public IWaveOutDriver {
public:
    std::unique_ptr<IWaveOut> Open(const WaveFormat&, WaveDoneCallback) override { return nullptr; }
    std::string LastError() const override { return "Unsupported number of audio channels."; }
};

TEST_F(PlayFormatsTest, ARefusedDeviceLeavesItsReason)
{
    const Coding c{"ext24", 0xFFFE, 1, 12, 3, 24, false, 40, "24"};
    WriteAll(m_dir / "a.wav", WaveFile(c, kRate, SampleBytes(c, 100, 1), true));
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((m_dir / "a.wav").string()));
    RefusingDriver refusing;
    SetWaveOutDriver(&refusing);
    EXPECT_FALSE(clip.Play());
    EXPECT_EQ(Status::DeviceFailed, clip.LastOpen().status);
    EXPECT_EQ("Unsupported number of audio channels.", clip.LastOpen().Reason());
    EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    EXPECT_FALSE(clip.IsPlaying());
}

} // namespace
} // namespace kadrune::test
