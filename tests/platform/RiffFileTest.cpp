// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/RiffFile.h"
#include "support/WavBuilder.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

Bytes Header(const char* id, uint32_t size)
{
    Bytes b(id, id + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(size >> (8 * i)));
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(RiffFile, DescendSkipsOddChunksWithTheirPadByte)
{
    TempDir dir;
    WavBuilder().Chunk("odd ", Bytes(5, 0xEE)).Chunk("LIST", Bytes(4, 1)).Data(Bytes{9, 8, 7}).Write(dir / "a.wav");
    auto f = CRiffFile::OpenRead((dir / "a.wav").string());
    ASSERT_TRUE(f);
    ChunkInfo riff;
    riff.fccType = kFourCCWave;
    ASSERT_TRUE(f->Descend(riff, nullptr, kFindRiff));
    EXPECT_EQ(8u, riff.dwDataOffset);
    EXPECT_EQ(12u, f->Tell());
    ChunkInfo data;
    data.ckid = kFourCCData;
    ASSERT_TRUE(f->Descend(data, &riff, kFindChunk));
    EXPECT_EQ(3u, data.cksize);
    // 12 + (8 + 5 + pad) + (8 + 4) + 8
    EXPECT_EQ(46u, data.dwDataOffset);
    uint8_t buf[3];
    ASSERT_EQ(3, f->Read(buf, 3));
    EXPECT_EQ(9, buf[0]);
    EXPECT_EQ(1, f->Read(buf, 3)) << "only the pad byte is left";
    EXPECT_EQ(0, buf[0]);
    EXPECT_EQ(0, f->Read(buf, 3)) << "end of file";
}

TEST(RiffFile, SearchEndsAtTheParentOrTheFile)
{
    TempDir dir;
    // A RIFF that claims only its form type, followed by a data chunk outside it.
    Bytes file = Concat({Header("RIFF", 4), Bytes{'W', 'A', 'V', 'E'}, Header("data", 2), Bytes{1, 2}});
    WriteAll(dir / "a.wav", file);
    auto f = CRiffFile::OpenRead((dir / "a.wav").string());
    ChunkInfo riff;
    riff.fccType = kFourCCWave;
    ASSERT_TRUE(f->Descend(riff, nullptr, kFindRiff));
    ChunkInfo data;
    data.ckid = kFourCCData;
    EXPECT_FALSE(f->Descend(data, &riff, kFindChunk));

    // A chunk size near 4 GiB must not wrap the offset into the file again.
    Bytes huge = Concat({Header("RIFF", 0xFFFFFFF0u), Bytes{'W', 'A', 'V', 'E'}, Header("junk", 0xFFFFFFF0u),
                         Header("data", 2), Bytes{1, 2}});
    WriteAll(dir / "b.wav", huge);
    auto g = CRiffFile::OpenRead((dir / "b.wav").string());
    ASSERT_TRUE(g->Descend(riff, nullptr, kFindRiff));
    EXPECT_FALSE(g->Descend(data, &riff, kFindChunk));
}

TEST(RiffFile, CreatedChunksGetTheirSizeAndPadOnAscend)
{
    TempDir dir;
    auto path = (dir / "out.wav").string();
    auto f = CRiffFile::Create(path);
    ASSERT_TRUE(f);
    ChunkInfo riff;
    riff.fccType = kFourCCWave;
    ASSERT_TRUE(f->CreateChunk(riff, kCreateRiff));
    ChunkInfo sub;
    sub.ckid = MakeFourCC('a', 'b', 'c', 'd');
    ASSERT_TRUE(f->CreateChunk(sub, 0));
    ASSERT_EQ(3, f->Write("xyz", 3));
    ASSERT_TRUE(f->Ascend(sub));
    ASSERT_TRUE(f->Ascend(riff));
    ASSERT_TRUE(f->Close());
    Bytes expect = Concat({Header("RIFF", 16), Bytes{'W', 'A', 'V', 'E'}, Header("abcd", 3), Bytes{'x', 'y', 'z', 0}});
    EXPECT_EQ(expect, ReadAll(path));
}

TEST(RiffFile, BufferedReadsMatchTheFileAcrossBufferEdges)
{
    TempDir dir;
    Bytes content = Pattern(1'000'003);
    WriteAll(dir / "p.bin", content);
    auto f = CRiffFile::OpenRead((dir / "p.bin").string());
    ASSERT_TRUE(f);
    Bytes got;
    std::vector<uint8_t> buf(300'000);
    // Mixed sizes, a forward seek, and a read larger than the buffer.
    const int sizes[] = {4096, 16384, 7, 300'000, 16384, 100'000};
    size_t offset = 0;
    for (int round = 0; offset < content.size(); ++round) {
        if (round == 3) {
            ASSERT_TRUE(f->Seek(12345));
            offset += 12345;
        }
        int n = sizes[round % 6];
        int32_t r = f->Read(buf.data(), n);
        ASSERT_GE(r, 0);
        size_t expectN = std::min<size_t>(size_t(n), content.size() - std::min(offset, content.size()));
        ASSERT_EQ(expectN, size_t(r)) << "round " << round;
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + r, content.begin() + long(offset)));
        offset += size_t(r);
        if (r == 0)
            break;
    }
    EXPECT_EQ(0, f->Read(buf.data(), 10));
}

TEST(RiffFile, ExclusiveCreateRefusesAnExistingNameAndNeverFollowsALink)
{
    TempDir dir;
    WriteAll(dir / "target", Bytes{1, 2, 3});
    ASSERT_EQ(0, symlink((dir / "target").c_str(), (dir / "link").c_str()));
    EXPECT_FALSE(CRiffFile::Create((dir / "target").string(), CRiffFile::CreateMode::Exclusive));
    EXPECT_FALSE(CRiffFile::Create((dir / "link").string(), CRiffFile::CreateMode::Exclusive));
    EXPECT_EQ((Bytes{1, 2, 3}), ReadAll(dir / "target"));
    EXPECT_TRUE(CRiffFile::Create((dir / "new").string(), CRiffFile::CreateMode::Exclusive));
}

TEST(RiffFile, OnlyRegularFilesOpen)
{
    TempDir dir;
    EXPECT_FALSE(CRiffFile::OpenRead(dir.path().string())) << "a folder";
    EXPECT_FALSE(CRiffFile::OpenRead((dir / "missing").string()));
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
    EXPECT_FALSE(CRiffFile::OpenRead((dir / "fifo").string())) << "must not block on a FIFO";
}

TEST(RiffFile, AscendFromAReadChunkSkipsItsPadByte)
{
    TempDir dir;
    // Chunks of odd and even sizes, each followed by a marker chunk.
    for (uint32_t size : {1u, 17u, 18u, 255u}) {
        SCOPED_TRACE(size);
        WavBuilder().Chunk("odd ", Pattern(size)).Chunk("next", Bytes{4, 5}).Write(dir / "a.wav");
        auto f = CRiffFile::OpenRead((dir / "a.wav").string());
        ASSERT_TRUE(f);
        ChunkInfo riff;
        riff.fccType = kFourCCWave;
        ASSERT_TRUE(f->Descend(riff, nullptr, kFindRiff));
        ChunkInfo odd;
        odd.ckid = MakeFourCC('o', 'd', 'd', ' ');
        ASSERT_TRUE(f->Descend(odd, &riff, kFindChunk));
        uint8_t b;
        ASSERT_EQ(1, f->Read(&b, 1)); // part way in
        ASSERT_TRUE(f->Ascend(odd));
        const uint64_t next = 12 + 8 + size + (size & 1);
        EXPECT_EQ(next, f->Tell());
        // The very next chunk is found from there without a search.
        ChunkInfo any;
        ASSERT_TRUE(f->Descend(any, &riff, 0));
        EXPECT_EQ(MakeFourCC('n', 'e', 'x', 't'), any.ckid);
        EXPECT_EQ(next + 8, any.dwDataOffset);
    }
}

TEST(RiffFile, ReadsLargerThanAnyBufferMoveThePositionOn)
{
    TempDir dir;
    Bytes content = Pattern(4'000'001, 3);
    WriteAll(dir / "p.bin", content);
    auto f = CRiffFile::OpenRead((dir / "p.bin").string());
    ASSERT_TRUE(f);
    std::vector<uint8_t> buf(1'500'000);
    // From a fresh handle, from part way into what was buffered, and past the end.
    const int sizes[] = {1'000'000, 10, 1'200'000, 5, 1'500'000, 1'500'000};
    size_t offset = 0;
    for (int n : sizes) {
        SCOPED_TRACE(testing::Message() << n << " at " << offset);
        int32_t r = f->Read(buf.data(), n);
        size_t expectN = std::min<size_t>(size_t(n), content.size() - offset);
        ASSERT_EQ(int32_t(expectN), r);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + r, content.begin() + long(offset)));
        offset += size_t(r);
        EXPECT_EQ(offset, f->Tell());
    }
    EXPECT_EQ(content.size(), offset);
    EXPECT_EQ(0, f->Read(buf.data(), 10));
}
