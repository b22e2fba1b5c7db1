// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/WavBuilder.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

struct OpenCase {
    const char* name;
    WavBuilder file;
    bool accepted;
};

std::vector<OpenCase> OpenCases()
{
    Bytes d = Pattern(64);
    auto fmt = [](WavBuilder w, uint16_t tag, uint16_t ch, uint32_t rate, uint32_t avg, uint16_t ba,
                  uint16_t bits, uint32_t size = 16) { return w.Fmt(tag, ch, rate, avg, ba, bits, size); };
    return {
        {"Mono8", WavBuilder::Pcm(1, 8000, 8, d), true},
        {"Stereo16", WavBuilder::Pcm(2, 44100, 16, d), true},
        {"ListBetweenFmtAndData", fmt(WavBuilder(), 1, 1, 8000, 8000, 1, 8).Chunk("LIST", Bytes(10, 1)).Data(d), true},
        {"OddChunkWithPad", WavBuilder().Chunk("junk", Bytes(7, 0xAA)).Fmt(1, 1, 8000, 8000, 1, 8).Data(d), true},
        {"Fmt17WithPad", fmt(WavBuilder(), 1, 2, 8000, 32000, 4, 16, 17).Data(d), true},
        {"Fmt18", fmt(WavBuilder(), 1, 2, 8000, 32000, 4, 16, 18).Data(d), true},
        {"Fmt40", fmt(WavBuilder(), 1, 2, 8000, 32000, 4, 16, 40).Data(d), true},
        {"Bits24", fmt(WavBuilder(), 1, 2, 8000, 48000, 6, 24).Data(Pattern(60)), true},
        {"DataBeforeFmt", WavBuilder().Data(d).Fmt(1, 1, 8000, 8000, 1, 8), false},
        {"EmptyData", fmt(WavBuilder(), 1, 1, 8000, 8000, 1, 8).Data({}), false},
        {"FloatTag3", fmt(WavBuilder(), 3, 1, 8000, 32000, 4, 32).Data(d), true},
        {"ALawTag6", fmt(WavBuilder(), 6, 1, 8000, 8000, 1, 8).Data(d), false},
        {"NoData", fmt(WavBuilder(), 1, 1, 8000, 8000, 1, 8), false},
        {"NoFmt", WavBuilder().Data(d), false},
        {"NotWave", WavBuilder::Pcm(1, 8000, 8, d).Form("AVI "), false},
        {"FmtShort14", fmt(WavBuilder(), 1, 1, 8000, 8000, 1, 8, 14).Data(d), false},
        {"ZeroChannels", fmt(WavBuilder(), 1, 0, 8000, 8000, 1, 8).Data(d), false},
        {"ZeroRate", fmt(WavBuilder(), 1, 1, 0, 8000, 1, 8).Data(d), false},
        {"ZeroByteRate", fmt(WavBuilder(), 1, 1, 8000, 0, 1, 8).Data(d), false},
        {"ZeroBlockAlign", fmt(WavBuilder(), 1, 1, 8000, 8000, 0, 8).Data(d), false},
        {"BlockAlignBelowFrame", fmt(WavBuilder(), 1, 2, 8000, 16000, 2, 16).Data(d), false},
        {"FourBits", fmt(WavBuilder(), 1, 1, 8000, 4000, 1, 4).Data(d), false},
    };
}

} // namespace

TEST(WavAccess, ValidationAcceptsAndRefusesAsFilesDemand)
{
    TempDir dir;
    for (const OpenCase& c : OpenCases()) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".wav");
        c.file.Write(path);
        CWaveFile clip;
        WaveFormat seven;
        seven.nChannels = 7; // must survive a refusal
        clip.Describe(seven, 77);
        EXPECT_EQ(c.accepted, clip.SetFile(path.string()).Ok());
        EXPECT_EQ(0, test::OpenHandles(clip.Path())) << "SetFile leaves the file closed";
        EXPECT_EQ(path.string(), clip.Path());
        if (!c.accepted) {
            EXPECT_EQ(7, clip.Format().nChannels);
            EXPECT_EQ(77u, clip.DataSize());
        }
    }
    CWaveFile missing;
    EXPECT_FALSE(missing.SetFile((dir / "nope.wav").string()));
}

TEST(WavAccess, RefusalsSayWhy)
{
    TempDir dir;
    Bytes d = Pattern(64);
    struct Case {
        const char* name;
        WavBuilder file;
        Status status;
        std::string reason;
    } cases[] = {
        {"NotWave", WavBuilder::Pcm(1, 8000, 8, d).Form("AVI "), Status::NotWave, "no RIFF form of type WAVE"},
        {"NoFmt", WavBuilder().Data(d), Status::NotWave, "no \"fmt \" chunk"},
        {"FmtShort14", WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8, 14).Data(d), Status::NotWave,
         "the fmt chunk has 14 bytes, fewer than 16"},
        {"ALawTag6", WavBuilder().Fmt(6, 1, 8000, 8000, 1, 8).Data(d), Status::NotWave, "format tag 0x0006 (A-law) is not PCM or IEEE float"},
        {"ZeroBlockAlign", WavBuilder().Fmt(1, 2, 8000, 8000, 0, 8).Data(d), Status::NotWave,
         "a block align of 0 is not a whole number of bytes for 2 channels"},
        {"DataBeforeFmt", WavBuilder().Data(d).Fmt(1, 1, 8000, 8000, 1, 8), Status::NotWave,
         "no \"data\" chunk after the \"fmt \" chunk"},
        {"EmptyData", WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).Data({}), Status::NotWave, "the \"data\" chunk is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".wav");
        c.file.Write(path);
        CWaveFile clip;
        EXPECT_FALSE(clip.SetFile(path.string()));
        EXPECT_EQ(c.status, clip.LastOpen().status);
        EXPECT_EQ(c.reason, clip.LastOpen().Reason());
    }
    CWaveFile missing;
    EXPECT_FALSE(missing.SetFile((dir / "nope.wav").string()));
    EXPECT_EQ(Status::OpenFailed, missing.LastOpen().status);
    EXPECT_EQ(std::strerror(ENOENT), missing.LastOpen().Reason());
    CWaveFile folder;
    EXPECT_FALSE(folder.SetFile(dir.path().string()));
    EXPECT_EQ(Status::OpenFailed, folder.LastOpen().status);
    EXPECT_EQ("not a regular file", folder.LastOpen().Reason());

    // A good open clears what the last refusal said.
    WavBuilder::Pcm(1, 8000, 8, d).Write(dir / "good.wav");
    EXPECT_TRUE(missing.SetFile((dir / "good.wav").string()));
    EXPECT_TRUE(missing.LastOpen().Ok());
    EXPECT_EQ("", missing.LastOpen().Reason());
}

TEST(WavAccess, OpenWaveLoadsTheFormatAndStopsAtTheFirstDataByte)
{
    TempDir dir;
    Bytes d = Pattern(64);
    WavBuilder().Fmt(1, 2, 22050, 88200, 4, 16, 18).Chunk("LIST", Bytes(3, 1)).Data(d).Write(dir / "a.wav");
    std::unique_ptr<CRiffFile> file;
    ClipIdentity id;
    ASSERT_TRUE(OpenWave((dir / "a.wav").string(), file, id).Ok());
    EXPECT_EQ(1, id.wfx.wFormatTag);
    EXPECT_EQ(2, id.wfx.nChannels);
    EXPECT_EQ(22050u, id.wfx.nSamplesPerSec);
    EXPECT_EQ(88200u, id.wfx.nAvgBytesPerSec);
    EXPECT_EQ(4, id.wfx.nBlockAlign);
    EXPECT_EQ(16, id.wfx.wBitsPerSample);
    EXPECT_EQ(0, id.wfx.cbSize);
    EXPECT_EQ(64u, id.dataSize);
    // RIFF header 12, fmt 8 + 18, LIST 8 + 3 + pad, data header 8.
    EXPECT_EQ(12u + 26 + 12 + 8, id.data.dwDataOffset);
    EXPECT_EQ(uint64_t(std::filesystem::file_size(dir / "a.wav")), id.fileSize);
    uint8_t buf[64];
    ASSERT_EQ(64, file->Read(buf, 64));
    EXPECT_TRUE(std::equal(d.begin(), d.end(), buf));
}

TEST(WavAccess, AnyFmtSizeIsLeftWithItsPadByteBeforeTheData)
{
    TempDir dir;
    Bytes d = Pattern(64, 5);
    for (uint32_t size : {16u, 17u, 18u, 19u, 21u, 40u}) {
        SCOPED_TRACE(size);
        auto path = dir / ("fmt" + std::to_string(size) + ".wav");
        WavBuilder().Fmt(1, 2, 22050, 88200, 4, 16, size).Data(d).Write(path);
        std::unique_ptr<CRiffFile> file;
        ClipIdentity id;
        ASSERT_TRUE(OpenWave(path.string(), file, id).Ok());
        EXPECT_EQ(64u, id.dataSize);
        EXPECT_EQ(22050u, id.wfx.nSamplesPerSec);
        uint8_t buf[64];
        ASSERT_EQ(64, file->Read(buf, 64));
        EXPECT_TRUE(std::equal(d.begin(), d.end(), buf));
    }
}

TEST(WavAccess, WrittenFilesHaveTheFixedLayout)
{
    struct Case {
        Bytes samples;
        size_t fileSize;
        uint32_t riffSize;
    } cases[] = {{Bytes{1, 2, 3, 4, 5}, 50, 42}, {Bytes{}, 44, 36}, {Bytes{9, 9, 9, 9}, 48, 40}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples.size());
        auto path = (dir / "out.wav").string();
        CWaveWriter out;
        out.m_wfx = WaveFormat{1, 1, 8000, 8000, 1, 8, 0};
        ASSERT_TRUE(out.CreateOutput(path));
        if (!c.samples.empty()) {
            EXPECT_EQ(int32_t(c.samples.size()), out.WriteData(c.samples.data(), int32_t(c.samples.size())));
        }
        EXPECT_TRUE(out.FinishOutput());
        EXPECT_EQ(0, test::OpenHandles(path));
        Bytes got = ReadAll(path);
        ASSERT_EQ(c.fileSize, got.size());
        Bytes expect = WavBuilder::Pcm(1, 8000, 8, c.samples).Build();
        EXPECT_EQ(expect, got);
        EXPECT_EQ(c.riffSize, uint32_t(got[4] | got[5] << 8 | got[6] << 16 | got[7] << 24));
        if (c.samples.size() % 2) {
            EXPECT_EQ(0, got.back()) << "pad byte";
        }
    }
}

TEST(WavAccess, AnOpenOutputHoldsPlaceholderSizes)
{
    TempDir dir;
    auto path = (dir / "out.wav").string();
    CWaveWriter out;
    out.m_wfx = WaveFormat{1, 2, 44100, 176400, 4, 16, 0};
    ASSERT_TRUE(out.CreateOutput(path));
    ASSERT_TRUE(out.File()->Sync());
    Bytes got = ReadAll(path);
    ASSERT_EQ(44u, got.size());
    EXPECT_EQ(0, got[4] | got[5] | got[6] | got[7]) << "RIFF size while open";
    EXPECT_EQ(16, got[40]) << "data size while open";
    ASSERT_TRUE(out.FinishOutput());
    CWaveFile in;
    EXPECT_FALSE(in.SetFile(path)) << "an empty data chunk is refused when read back";
}

TEST(WavAccess, CreateOutputFailsCleanly)
{
    CWaveWriter out;
    out.m_wfx = WaveFormat{1, 1, 8000, 8000, 1, 8, 0};
    EXPECT_FALSE(out.CreateOutput("/nonexistent-folder/x.wav"));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.FinishOutput());
}

TEST(WavAccess, ReadProcessedDeliversTheTrimmedRegionBlockByBlock)
{
    TempDir dir;
    const uint32_t skipIn = 1000, skipOut = 2000;
    Bytes d = Pattern(2 * 16384 + 100 + skipIn + skipOut);
    WavBuilder::Pcm(1, 8000, 8, d).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    clip.SetSkipIn(skipIn);
    clip.SetSkipOutAt(clip.DataSize() - skipOut);
    CRegionReader reader;
    ASSERT_TRUE(reader.Open(clip.Snapshot()).Ok());
    uint8_t buf[16384];
    Bytes all;
    std::vector<int32_t> counts;
    for (int32_t r; (r = reader.ReadProcessed(buf, 16384)) > 0;) {
        counts.push_back(r);
        all.insert(all.end(), buf, buf + r);
    }
    EXPECT_EQ((std::vector<int32_t>{16384, 16384, 100}), counts);
    EXPECT_EQ(Bytes(d.begin() + skipIn, d.end() - skipOut), all);
    EXPECT_EQ(0, reader.ReadProcessed(buf, 16384));
}

TEST(WavAccess, ADataChunkLongerThanTheFileEndsEarly)
{
    TempDir dir;
    Bytes d = Pattern(20000);
    WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).DataClaiming(50000, d).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    EXPECT_EQ(50000u, clip.DataSize());
    CRegionReader reader;
    ASSERT_TRUE(reader.Open(clip.Snapshot()).Ok());
    uint8_t buf[16384];
    EXPECT_EQ(16384, reader.ReadProcessed(buf, 16384));
    EXPECT_EQ(20000 - 16384, reader.ReadProcessed(buf, 16384));
    EXPECT_EQ(0, reader.ReadProcessed(buf, 16384));
}

TEST(WavAccess, AReaderKeepsTheRegionOfItsSnapshotWhileTheClipsTrimsMove)
{
    TempDir dir;
    const Bytes d = Pattern(40000);
    WavBuilder::Pcm(1, 8000, 8, d).Write(dir / "a.wav");
    CWaveFile clip;
    ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    CRegionReader reader;
    ASSERT_TRUE(reader.Open(clip.Snapshot()).Ok());
    uint8_t buf[16384];
    ASSERT_EQ(16384, reader.ReadProcessed(buf, 16384));
    clip.SetSkipOutAt(1000);
    clip.SetLevel(0);
    // The rest of the snapshot's region, unprocessed at its level 1000.
    Bytes rest;
    for (int32_t r; (r = reader.ReadProcessed(buf, 16384)) > 0;)
        rest.insert(rest.end(), buf, buf + r);
    EXPECT_EQ(Bytes(d.begin() + 16384, d.end()), rest);
}
