// SPDX-License-Identifier: MIT
// RF64: read through "ds64", written past what a RIFF size can say. No test
// writes gigabytes: the sources claim sizes their files do not hold, and the
// writer is asked for a size it is then not given.
#include <algorithm>
#include <gtest/gtest.h>

#include "FormatFixtures.h"
#include "jobs/Jobs.h"
#include "platform/RiffFile.h"
#include "wave/RowTexts.h"
#include "wave/WaveFile.h"

namespace kadrune::test {
namespace {

const Coding kStereo24{"ext24", 0xFFFE, 1, 2, 3, 24, false, 40, "24"};

// An RF64 (or BW64) file: ds64 first, its data chunk's size field 0xFFFFFFFF.
Bytes Rf64File(const char* form, const Coding& c, const Bytes& data, uint64_t claimedData)
{
    Bytes fmt = FmtRecord(c, 48000);
    Bytes out;
    auto add = [&](const char* id, const Bytes& body, uint32_t size) {
        out.insert(out.end(), id, id + 4);
        Bytes sz(4);
        Put32(sz, 0, size);
        out.insert(out.end(), sz.begin(), sz.end());
        out.insert(out.end(), body.begin(), body.end());
    };
    out.insert(out.end(), form, form + 4);
    out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    Bytes ds64(28, 0);
    const uint64_t riff = 4 + 36 + 8 + fmt.size() + 8 + claimedData;
    const uint64_t frames = claimedData / (c.channels * c.container);
    for (int i = 0; i < 8; ++i) {
        ds64[size_t(i)] = uint8_t(riff >> (8 * i));
        ds64[size_t(8 + i)] = uint8_t(claimedData >> (8 * i));
        ds64[size_t(16 + i)] = uint8_t(frames >> (8 * i));
    }
    add("ds64", ds64, 28);
    add("fmt ", fmt, uint32_t(fmt.size()));
    add("data", data, UINT32_MAX);
    return out;
}

TEST(Rf64, ReadsSizesFromDs64)
{
    TempDir dir;
    const Bytes data = SampleBytes(kStereo24, 1000, 4);
    struct Case {
        const char* form;
        uint64_t claimed;
        const char* size; // Size column: KB of the data chunk
        const char* time;
    } cases[] = {
        {"RF64", 6000, "5KB", "0"},
        {"BW64", 6000, "5KB", "0"},
        // 6 GiB of 24-bit stereo at 48 kHz: 22369 s.
        {"RF64", 6ull << 30, "6291456KB", "6:12:49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.claimed));
        const Bytes file = Rf64File(c.form, kStereo24, data, c.claimed);
        WriteAll(dir / "a.wav", file);
        // The data the header claims is there (sparse): the row counts what is there.
        std::filesystem::resize_file(dir / "a.wav", file.size() - data.size() + c.claimed);
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile((dir / "a.wav").string())) << clip.LastOpen().Reason();
        EXPECT_EQ(c.claimed, clip.DataSize());
        EXPECT_EQ(c.size, ColumnText(clip, kColSize));
        EXPECT_EQ(c.time, ColumnText(clip, kColTime));
        EXPECT_EQ("24", ColumnText(clip, kColBits));
        // Trims beyond 4 GiB are exact.
        clip.SetSkipIn(c.claimed - 600 + 5);
        EXPECT_EQ(c.claimed - 600, clip.SkipIn());
        EXPECT_EQ(600u, clip.RegionLength());
    }
}

TEST(Rf64, SmallRegionOfAnRf64FileIsWrittenAsPlainRiff)
{
    TempDir dir;
    const Bytes data = SampleBytes(kStereo24, 1000, 4);
    WriteAll(dir / "a.wav", Rf64File("RF64", kStereo24, data, data.size()));
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    RecordingProgress progress;
    ASSERT_EQ(Status::Ok, RunExport(clip, 600, 3000, (dir / "o.wav").string(), progress).status);
    const Bytes out = ReadAll(dir / "o.wav");
    const Bytes fmt = FmtRecord(kStereo24, 48000);
    // RIFF, fmt (40), fact (frames), data: 12 + 48 + 12 + 8 + 2400.
    ASSERT_EQ(12u + 48 + 12 + 8 + 2400, out.size());
    EXPECT_EQ("RIFF", std::string(out.begin(), out.begin() + 4));
    EXPECT_EQ(out.size() - 8, Get32(out, 4));
    EXPECT_TRUE(Bytes(out.begin() + 20, out.begin() + 60) == fmt);
    EXPECT_EQ("fact", std::string(out.begin() + 60, out.begin() + 64));
    EXPECT_EQ(400u, Get32(out, 68));
    EXPECT_EQ("data", std::string(out.begin() + 72, out.begin() + 76));
    EXPECT_EQ(2400u, Get32(out, 76));
    EXPECT_TRUE(Bytes(out.begin() + 80, out.end()) == Bytes(data.begin() + 600, data.begin() + 3000));
}

// The header is chosen from the size the job means to write: RF64 exactly when
// the RIFF size would pass 4 GiB - 1.
TEST(Rf64, WriterSwitchesAtTheRiffLimit)
{
    TempDir dir;
    WaveFormat pcm16;
    pcm16.wFormatTag = 1;
    pcm16.nChannels = 2;
    pcm16.nSamplesPerSec = 44100;
    pcm16.nAvgBytesPerSec = 176400;
    pcm16.nBlockAlign = 4;
    pcm16.wBitsPerSample = 16;
    // RIFF size = 4 + (8 + 16) + 8 + data + pad: 36 bytes of header.
    struct Case {
        uint64_t expected;
        const char* form;
    } cases[] = {{0, "RIFF"},
                 {UINT32_MAX - 37, "RIFF"}, // even: RIFF size 4 GiB - 2
                 {UINT32_MAX - 36, "RF64"}, // odd: its pad byte makes 4 GiB
                 {UINT32_MAX - 35, "RF64"},
                 {5ull << 30, "RF64"}};
    const Bytes samples = Pattern(1002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::filesystem::path path = dir / "w.wav";
        {
            CWaveWriter out;
            out.m_wfx = pcm16;
            ASSERT_TRUE(out.CreateOutput(path.string(), CRiffFile::CreateMode::Truncate, c.expected));
            ASSERT_EQ(1002, out.WriteData(samples.data(), 1002));
            ASSERT_TRUE(out.FinishOutput());
        }
        const Bytes file = ReadAll(path);
        EXPECT_EQ(c.form, std::string(file.begin(), file.begin() + 4));
        if (std::string(c.form) == "RIFF") {
            // Byte for byte the 44-byte header of the plain writer.
            ASSERT_EQ(44u + 1002, file.size());
            EXPECT_EQ(1038u, Get32(file, 4));
            EXPECT_EQ(16u, Get32(file, 16));
            EXPECT_EQ(1002u, Get32(file, 40));
        } else {
            // RF64, ds64 (28), fmt (16), data: 12 + 36 + 24 + 8 + 1002.
            ASSERT_EQ(12u + 36 + 24 + 8 + 1002, file.size());
            EXPECT_EQ(UINT32_MAX, Get32(file, 4));
            EXPECT_EQ("ds64", std::string(file.begin() + 12, file.begin() + 16));
            EXPECT_EQ(28u, Get32(file, 16));
            EXPECT_EQ(file.size() - 8, Get64(file, 20));
            EXPECT_EQ(1002u, Get64(file, 28));
            EXPECT_EQ(250u, Get64(file, 36));
            EXPECT_EQ(0u, Get32(file, 44));
            EXPECT_EQ("data", std::string(file.begin() + 72, file.begin() + 76));
            EXPECT_EQ(UINT32_MAX, Get32(file, 76));
            EXPECT_TRUE(Bytes(file.begin() + 80, file.end()) == samples);
        }
        // Read back: the same samples whichever header; the two bytes past
        // the last whole frame are no sample.
        CWaveFile back;
        ASSERT_TRUE(back.SetFile(path.string())) << back.LastOpen().Reason();
        EXPECT_EQ(1000u, back.DataSize());
    }
}

// Two sources that claim 3 GiB each, though their files hold a few frames:
// the join asks for 6 GiB and so writes RF64, with the sizes it really wrote.
TEST(Rf64, JoinPastFourGiBWritesRf64)
{
    TempDir dir;
    const Bytes a = SampleBytes(kStereo24, 500, 1), b = SampleBytes(kStereo24, 300, 2);
    WriteAll(dir / "a.wav", Rf64File("RF64", kStereo24, a, 3ull << 30));
    WriteAll(dir / "b.wav", Rf64File("RF64", kStereo24, b, 3ull << 30));
    CWaveFile x, y;
    ASSERT_TRUE(x.SetFile((dir / "a.wav").string()));
    ASSERT_TRUE(y.SetFile((dir / "b.wav").string()));
    RecordingProgress progress;
    ASSERT_EQ(Status::Ok, RunJoin({&x, &y}, (dir / "j.wav").string(), progress).status);
    EXPECT_EQ(6ull << 30, progress.total);
    const Bytes out = ReadAll(dir / "j.wav");
    ASSERT_EQ("RF64", std::string(out.begin(), out.begin() + 4));
    const uint64_t data = a.size() + b.size();
    EXPECT_EQ(out.size() - 8, Get64(out, 20));
    EXPECT_EQ(data, Get64(out, 28));
    EXPECT_EQ(800u, Get64(out, 36));
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    // The samples follow the data chunk's header; the seam markers follow them.
    const std::string id = "data";
    const auto at = std::search(out.begin(), out.begin() + 200, id.begin(), id.end()) + 8;
    ASSERT_LE(uint64_t(at - out.begin()) + data, out.size());
    EXPECT_TRUE(Bytes(at, at + long(data)) == joined);
    CWaveFile back;
    ASSERT_TRUE(back.SetFile((dir / "j.wav").string()));
    EXPECT_EQ(data, back.DataSize());
}

// The metadata counts in the RIFF size: data just under 4 GiB plus a large
// chunk passes it, so the header is RF64.
TEST(Rf64, MetadataCountsInTheRf64Decision)
{
    TempDir dir;
    WaveFormat pcm16;
    pcm16.wFormatTag = 1;
    pcm16.nChannels = 2;
    pcm16.nSamplesPerSec = 44100;
    pcm16.nAvgBytesPerSec = 176400;
    pcm16.nBlockAlign = 4;
    pcm16.wBitsPerSample = 16;
    // A "junk" chunk of 8 + 4000 bytes before the data.
    Bytes junk{'j', 'u', 'n', 'k', 0xA0, 0x0F, 0, 0};
    junk.resize(8 + 4000, 0);
    // RIFF size = 36 + junk + data + pad: RIFF while it is at most 4 GiB - 1.
    const uint64_t room = UINT32_MAX - 36 - 4008;
    struct Case {
        uint64_t expected;
        bool withJunk;
        const char* form;
    } cases[] = {
        {room - 1000, false, "RIFF"},
        {room - 1000, true, "RIFF"},
        {room - 1, true, "RIFF"}, // even: RIFF size 4 GiB - 1 - 1
        {room, true, "RF64"},     // odd: its pad byte passes it
        {room + 4, true, "RF64"},
        {UINT32_MAX - 4000, true, "RF64"},
        {UINT32_MAX - 4000, false, "RIFF"},
    };
    const Bytes samples = Pattern(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected) + (c.withJunk ? " with junk" : ""));
        const std::filesystem::path path = dir / "w.wav";
        {
            CWaveWriter out;
            out.m_wfx = pcm16;
            if (c.withJunk)
                out.m_chunks.before = junk;
            ASSERT_TRUE(out.CreateOutput(path.string(), CRiffFile::CreateMode::Truncate, c.expected));
            ASSERT_EQ(400, out.WriteData(samples.data(), 400));
            ASSERT_TRUE(out.FinishOutput());
        }
        const Bytes file = ReadAll(path);
        EXPECT_EQ(c.form, std::string(file.begin(), file.begin() + 4));
        CWaveFile back;
        ASSERT_TRUE(back.SetFile(path.string())) << back.LastOpen().Reason();
        EXPECT_EQ(400u, back.DataSize());
    }
}

} // namespace
} // namespace kadrune::test
