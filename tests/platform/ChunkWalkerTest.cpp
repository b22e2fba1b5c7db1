// SPDX-License-Identifier: MIT
// The walk's bounds: where the form ends, the pad byte of a chunk before the
// form, and the chunk limit exactly at its number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ChunkWalker.h"
#include "platform/RiffFile.h"
#include "support/WavBuilder.h"

using namespace kadrune;
using namespace kadrune::test;

namespace {

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A chunk as it lies in a file: id, size, body, the pad byte when odd.
Bytes Ck(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

Bytes Fmt16()
{
    Bytes f;
    for (uint32_t v : {0x00010001u, 8000u, 16000u, 0x00100002u})
        Put32(f, v);
    return f;
}

Bytes Form(const Bytes& chunks)
{
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, uint32_t(4 + chunks.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Walked {
    Result r;
    RiffLayout layout;
};

Walked Walk(const TempDir& dir, const Bytes& bytes)
{
    const auto path = dir / "walk.wav";
    WriteAll(path, bytes);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    Walked w;
    w.r = WalkRiff(fd, w.layout);
    close(fd);
    return w;
}

std::vector<uint32_t> Ids(const RiffLayout& L)
{
    std::vector<uint32_t> ids;
    for (const WalkedChunk& c : L.chunks)
        ids.push_back(c.id);
    return ids;
}

TEST(ChunkWalker, StopsAtTheFormsEndAndFindsAFormAfterAPaddedChunk)
{
    TempDir dir;
    const Bytes data = Ck("data", Bytes(6, 0x11));
    const Bytes form = Form(Cat({Ck("fmt ", Fmt16()), data}));
    const std::vector<uint32_t> fmtData = {kFourCCFmt, kFourCCData};
    const uint32_t list = MakeFourCC('L', 'I', 'S', 'T');
    struct Case {
        const char* what;
        Bytes file;
        uint64_t formOffset;
        uint64_t end;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"plain", form, 0, form.size(), fmtData},
        // A chunk after the form's end is no chunk of the form.
        {"bytes after the form", Cat({form, Ck("LIST", Bytes(10, 'x'))}), 0, form.size(), fmtData},
        {"a partial header after the form", Cat({form, Bytes{'L', 'I', 'S', 'T', 9}}), 0, form.size(), fmtData},
        // An odd chunk before the form is followed by its pad byte.
        {"odd chunk, then the form", Cat({Ck("JUNK", Bytes(3, 'j')), form}), 12, 12 + form.size(), fmtData},
        {"even chunk, then the form", Cat({Ck("JUNK", Bytes(4, 'j')), form}), 12, 12 + form.size(), fmtData},
        // The form's own size bounds it even when the file is longer.
        {"a form that says it ends early",
         [&] {
             Bytes b = Form(Cat({Ck("fmt ", Fmt16()), Ck("LIST", Bytes(2, 'l')), data}));
             const uint32_t upToList = 4 + 24 + 10;
             for (int i = 0; i < 4; ++i)
                 b[4 + size_t(i)] = uint8_t(upToList >> (8 * i));
             return b;
         }(),
         0, 8 + 4 + 24 + 10, {kFourCCFmt, list}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walked w = Walk(dir, c.file);
        ASSERT_TRUE(w.r) << w.r.Reason();
        EXPECT_EQ(c.formOffset, w.layout.formOffset);
        EXPECT_EQ(c.end, w.layout.end);
        EXPECT_EQ(c.ids, Ids(w.layout));
    }
}

TEST(ChunkWalker, TheChunkLimitIsExactlyItsNumber)
{
    TempDir dir;
    struct Case {
        size_t chunks;
        bool walks;
    } cases[] = {{kMaxChunks, true}, {kMaxChunks + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks);
        Bytes chunks = Ck("fmt ", Fmt16());
        for (size_t i = 1; i < c.chunks; ++i)
            chunks.insert(chunks.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
        const Walked w = Walk(dir, Form(chunks));
        EXPECT_EQ(c.walks, w.r.Ok()) << w.r.Reason();
        if (c.walks)
            EXPECT_EQ(c.chunks, w.layout.chunks.size());
        else
            EXPECT_EQ(Status::NotWave, w.r.status);
    }
    // The same limit for the top-level chunks, the form counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks);
        Bytes before;
        for (size_t i = 1; i < c.chunks; ++i)
            before.insert(before.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
        const Walked w = Walk(dir, Cat({before, Form(Ck("fmt ", Fmt16()))}));
        EXPECT_EQ(c.walks, w.r.Ok()) << w.r.Reason();
    }
}

} // namespace
