// SPDX-License-Identifier: MIT
// Hostile WAV files against the chunk walk, the metadata scan and every job
// that reads it: each row says by hand what the walk must find; every job
// must end, either with a readable output or with a failure and no file.
// The ASan build runs this table too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "jobs/Metadata.h"
#include "platform/ChunkWalker.h"
#include "wave/Chunks.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put64(Bytes& b, uint64_t v)
{
    Put32(b, uint32_t(v));
    Put32(b, uint32_t(v >> 32));
}
void PutId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}
Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        Put32(b, w);
    return b;
}

const Bytes kSamples = Pattern(400);

// A 16-bit mono file with `extra` chunks between fmt and data.
Bytes WithChunks(const std::vector<std::pair<std::string, Bytes>>& extra)
{
    WavBuilder w;
    w.Fmt(1, 1, 8000, 16000, 2, 16);
    for (const auto& [id, body] : extra)
        w.Chunk(id, body);
    w.Data(kSamples);
    return w.Build();
}

// A chunk whose header claims `claimed` bytes, raw (the builder pads by body).
Bytes RawChunk(const char* id, uint32_t claimed, const Bytes& body)
{
    Bytes b;
    PutId(b, id);
    Put32(b, claimed);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// RF64: ds64 (data size given), fmt, data with 0xFFFFFFFF.
Bytes Rf64(uint64_t dataSize, uint32_t ds64Size = 28, uint32_t tableCount = 0)
{
    Bytes b;
    PutId(b, "RF64");
    Put32(b, 0xFFFFFFFFu);
    PutId(b, "WAVE");
    PutId(b, "ds64");
    Put32(b, ds64Size);
    Put64(b, 0);
    Put64(b, dataSize);
    Put64(b, 0);
    Put32(b, tableCount);
    b.resize(b.size() - 28 + ds64Size, 0);
    PutId(b, "fmt ");
    Put32(b, 16);
    for (uint32_t w : {0x00010001u, 8000u, 16000u, 0x00100002u})
        Put32(b, w);
    PutId(b, "data");
    Put32(b, 0xFFFFFFFFu);
    b.insert(b.end(), kSamples.begin(), kSamples.end());
    return b;
}

Bytes Riff(const Bytes& body)
{
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, uint32_t(body.size() + 4));
    PutId(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes FmtChunk()
{
    return RawChunk("fmt ", 16, Words({0x00010001u, 8000u, 16000u, 0x00100002u}));
}

Bytes DataChunk()
{
    return RawChunk("data", uint32_t(kSamples.size()), kSamples);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Hostile {
    const char* name;
    Bytes file;
    bool scans;        // ScanChunks succeeds
    size_t kept;       // chunks it keeps (fmt, data, fact, ds64 aside)
    bool opens;        // the clip opens
};

std::vector<Hostile> Table()
{
    Bytes manyJunk;
    for (size_t i = 0; i < kMaxChunks + 5; ++i)
        PutId(manyJunk, "JUNK"), Put32(manyJunk, 0);
    return {
        // A cue of 3 bytes: no room for the count (the old subtraction wrapped).
        {"cue-size-3", WithChunks({{"cue ", {1, 0, 0}}}), true, 1, true},
        {"cue-size-0", WithChunks({{"cue ", {}}}), true, 1, true},
        // A count of 2^32-1 with one record.
        {"cue-count-huge", WithChunks({{"cue ", Concat({Words({0xFFFFFFFFu}), Words({1, 0, 0x61746164, 0, 0, 7})})}}),
         true, 1, true},
        {"smpl-count-huge", WithChunks({{"smpl", Concat({Bytes(28, 0), Words({0xFFFFFFFFu, 0}), Words({1, 0, 2, 9, 0, 0})})}}),
         true, 1, true},
        {"smpl-short", WithChunks({{"smpl", Bytes(20, 0)}}), true, 1, true},
        {"bext-short", WithChunks({{"bext", Bytes(10, 'x')}}), true, 1, true},
        // A label of no size naming cue 0, and a cue point 0 (the join rewrote its id).
        {"labl-size-0", WithChunks({{"cue ", Concat({Words({1}), Words({0, 0, 0x61746164, 0, 0, 0})})},
                                    {"LIST", Concat({Bytes{'a', 'd', 't', 'l'}, RawChunk("labl", 0, {})})}}),
         true, 2, true},
        {"ltxt-short", WithChunks({{"cue ", Concat({Words({1}), Words({4, 0, 0x61746164, 0, 0, 0})})},
                                   {"LIST", Concat({Bytes{'a', 'd', 't', 'l'}, RawChunk("ltxt", 6, Words({4, 1}))})}}),
         true, 2, true},
        // A sub-chunk of adtl claiming nearly 4 GiB inside a small LIST.
        {"adtl-sub-wraps", WithChunks({{"LIST", Concat({Bytes{'a', 'd', 't', 'l'}, RawChunk("labl", 0xFFFFFFF0u, Words({1}))})}}),
         true, 1, true},
        {"info-sub-wraps", WithChunks({{"LIST", Concat({Bytes{'I', 'N', 'F', 'O'}, RawChunk("INAM", 0xFFFFFFFFu, Bytes(4, 'a'))})}}),
         true, 1, true},
        // RF64 whose ds64 data size would wrap the walk past 2^64.
        {"rf64-data-wraps", Rf64(0xFFFFFFFFFFFFFFF8ull), true, 0, true},
        {"rf64-ds64-short", Rf64(kSamples.size(), 20), false, 0, false},
        {"rf64-table-huge", Rf64(kSamples.size(), 28, 0xFFFFFFFFu), true, 0, true},
        // A chunk whose size runs past the file: the walk ends there.
        {"junk-past-end", Riff(Concat({FmtChunk(), RawChunk("JUNK", 0x7FFFFFF0u, Bytes(8, 1)), DataChunk()})),
         true, 0, false},
        // More chunks than any WAV file holds: refused with the reason.
        {"many-junk", Riff(Concat({FmtChunk(), manyJunk, DataChunk()})), false, 0, false},
    };
}

// A job's result: a file the reader takes, or a failure leaving no file.
void ExpectOutputOrNothing(const Result& r, const fs::path& out)
{
    if (r.Ok()) {
        CWaveFile back;
        EXPECT_TRUE(back.SetFile(out.string())) << out;
    } else {
        EXPECT_FALSE(fs::exists(out)) << out << ": " << r.Reason();
    }
}

TEST(HostileFiles, EveryRowEndsAsTheRuleSays)
{
    for (const Hostile& h : Table()) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        const fs::path in = dir / "in.wav";
        WriteAll(in, h.file);
        ChunkList list;
        const Result scanned = ScanChunks(in.string(), list);
        EXPECT_EQ(h.scans, scanned.Ok()) << scanned.Reason();
        if (h.scans)
            EXPECT_EQ(h.kept, list.chunks.size());
        for (const RiffChunk& c : list.chunks) {
            // The parsers of the insides take whatever the scan kept.
            std::vector<AdtlEntry> entries;
            std::vector<std::pair<std::string, std::string>> texts;
            // No more points than records of 24 bytes after the count.
            EXPECT_LE(ParseCue(c).size(), c.size >= 4 ? (c.size - 4) / 24 : 0u);
            if (ParseAdtl(c, entries)) {
                for (const AdtlEntry& e : entries)
                    EXPECT_LE(e.Text().size(), e.bytes.size());
            }
            (void)ParseInfo(c, texts);
        }
        CWaveFile clip;
        EXPECT_EQ(h.opens, clip.SetFile(in.string()).Ok()) << clip.LastOpen().Reason();
        if (!h.opens)
            continue;
        CQuietProgress quiet;
        // A start trim makes the cue, smpl and labels be followed.
        clip.SetSkipIn(2);
        const fs::path exported = dir / "e.wav", joined = dir / "j.wav";
        ExpectOutputOrNothing(RunExportRegion(clip, exported.string(), quiet), exported);
        ExpectOutputOrNothing(RunJoin({&clip, &clip}, joined.string(), quiet), joined);
        const Bytes before = ReadAll(in);
        clip.SetLevel(500);
        const Result saved = RunSave(clip, quiet);
        if (!saved.Ok()) {
            EXPECT_EQ(before, ReadAll(in)) << saved.Reason();
        } else {
            CWaveFile back;
            EXPECT_TRUE(back.SetFile(in.string()));
        }
        for (const std::string& n : Names(dir.path()))
            EXPECT_TRUE(n == "in.wav" || n == "e.wav" || n == "j.wav") << "left over: " << n;
    }
}

} // namespace

namespace {

// The chunks of a RIFF file, walked here from the layout: id and body.
std::vector<std::pair<std::string, Bytes>> Walk(const Bytes& f)
{
    std::vector<std::pair<std::string, Bytes>> out;
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = uint32_t(f[at + 4]) | uint32_t(f[at + 5]) << 8 | uint32_t(f[at + 6]) << 16 |
                              uint32_t(f[at + 7]) << 24;
        out.emplace_back(std::string(f.begin() + at, f.begin() + at + 4),
                         Bytes(f.begin() + at + 8, f.begin() + at + 8 + std::min<size_t>(size, f.size() - at - 8)));
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(BigChunks, AreKeptByOffsetAndCopiedAtTheirPlace)
{
    TempDir dir;
    Bytes info = {'I', 'N', 'F', 'O'};
    info.resize(kMaxHeldChunk + 3, 0x5A); // odd: a pad byte follows
    Bytes junk = Pattern(kMaxHeldChunk + 100, 4);
    Bytes smpl(kMaxHeldChunk + 36, 0);
    WavBuilder w;
    w.Fmt(1, 1, 8000, 16000, 2, 16);
    w.Chunk("LIST", info).Chunk("smpl", smpl).Data(kSamples).Chunk("JUNK", junk);
    const fs::path in = dir / "in.wav";
    w.Write(in);
    ChunkList list;
    ASSERT_TRUE(ScanChunks(in.string(), list).Ok());
    ASSERT_EQ(3u, list.chunks.size());
    for (const RiffChunk& c : list.chunks) {
        EXPECT_TRUE(c.ByOffset()) << FourCCText(c.id);
        EXPECT_LE(c.bytes.size(), 12u); // the header, and a LIST's type
    }
    CWaveFile clip;
    Load(clip, in);
    clip.SetLevel(500);
    CQuietProgress quiet;
    const fs::path out = dir / "out.wav";
    ASSERT_TRUE(RunExportRegion(clip, out.string(), quiet).Ok());
    // The smpl points into the samples and cannot be followed unread: it goes.
    const auto chunks = Walk(ReadAll(out));
    ASSERT_EQ(4u, chunks.size());
    EXPECT_EQ("fmt ", chunks[0].first);
    EXPECT_EQ("LIST", chunks[1].first);
    EXPECT_TRUE(info == chunks[1].second);
    EXPECT_EQ("data", chunks[2].first);
    EXPECT_EQ("JUNK", chunks[3].first);
    EXPECT_TRUE(junk == chunks[3].second);
}

} // namespace
