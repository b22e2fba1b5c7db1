// SPDX-License-Identifier: MIT
#include "Chunks.h"

#include <cstring>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "platform/LittleEndian.h"
#include "platform/RiffFile.h"

namespace kadrune {

namespace {

bool IsOwnChunk(uint32_t id)
{
    // Written afresh by the writer from the output's format and sizes.
    return id == kFourCCFmt || id == kFourCCData || id == kFourCCFact || id == kFourCCDs64;
}

} // namespace

std::string FourCCText(uint32_t id)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[i] = char((id >> (8 * i)) & 0xFF);
    return s;
}

uint32_t ChunkId(const char* t)
{
    return MakeFourCC(t[0], t[1], t[2], t[3]);
}

Result ScanChunks(const std::string& path, ChunkList& list)
{
    list = ChunkList{};
    // Through the buffered reader: a header that fits its buffer is one
    // read, where a stream paid a seek and a read per chunk.
    std::unique_ptr<CRiffFile> in = CRiffFile::OpenRead(path);
    if (!in)
        return Result::Errno(Status::OpenFailed);
    struct stat st;
    if (fstat(in->Fd(), &st) != 0)
        return Result::Errno(Status::ReadFailed);
    const uint64_t fileSize = uint64_t(st.st_size);
    auto readAt = [&](uint64_t at, void* buffer, uint64_t n) {
        in->Rewind();
        return in->Seek(int64_t(at)) == 0 && n <= uint64_t(INT32_MAX) &&
               in->Read(buffer, int32_t(n)) == int32_t(n);
    };
    uint8_t head[12];
    if (!readAt(0, head, 12))
        return Result::Fail(Status::NotWave, "no RIFF form of type WAVE");
    const uint32_t form = GetLE32(head);
    const bool rf64 = form == kFourCCRf64 || form == kFourCCBw64;
    if ((form != kFourCCRiff && !rf64) || GetLE32(head + 8) != kFourCCWave)
        return Result::Fail(Status::NotWave, "no RIFF form of type WAVE");
    uint64_t end = fileSize;
    if (!rf64 && uint64_t(GetLE32(head + 4)) + 8 < end)
        end = uint64_t(GetLE32(head + 4)) + 8;
    uint64_t dataSize64 = 0;
    bool seenData = false;
    uint64_t at = 12;
    while (at + 8 <= end) {
        uint8_t ck[8];
        if (!readAt(at, ck, 8))
            break;
        const uint32_t id = GetLE32(ck);
        const uint32_t size = GetLE32(ck + 4);
        uint64_t content = size;
        if (id == kFourCCDs64 && size >= 16) {
            uint8_t s[16];
            if (readAt(at + 8, s, 16))
                dataSize64 = uint64_t(GetLE32(s + 8)) | uint64_t(GetLE32(s + 12)) << 32;
        }
        if (id == kFourCCData && rf64 && size == UINT32_MAX)
            content = dataSize64;
        list.layout.push_back({id, content, at});
        if (id == kFourCCData && !seenData) {
            seenData = true;
            list.dataOffset = at;
        } else if (!IsOwnChunk(id)) {
            // A chunk cut short by the file's end is not kept half.
            if (at + 8 + content > fileSize)
                break;
            RiffChunk c;
            c.id = id;
            c.size = size;
            c.afterData = seenData;
            c.bytes.resize(size_t(8 + content + (content & 1)), 0);
            const size_t have = size_t(std::min<uint64_t>(c.bytes.size(), fileSize - at));
            if (!readAt(at, c.bytes.data(), have))
                return Result::Errno(Status::ReadFailed);
            // A missing pad byte at the very end is written as 0.
            if (content & 1)
                c.bytes.back() = 0;
            list.chunks.push_back(std::move(c));
        }
        at += 8 + content + (content & 1);
    }
    return Result::Success();
}

std::vector<CuePoint> ParseCue(const RiffChunk& cue)
{
    std::vector<CuePoint> points;
    if (cue.bytes.size() < 12)
        return points;
    const uint8_t* p = cue.bytes.data() + 8;
    const uint64_t avail = (std::min<uint64_t>(cue.size, cue.bytes.size() - 8) - 4) / 24;
    const uint64_t n = std::min<uint64_t>(GetLE32(p), avail);
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* r = p + 4 + 24 * i;
        points.push_back({GetLE32(r), GetLE32(r + 4), GetLE32(r + 8), GetLE32(r + 12),
                          GetLE32(r + 16), GetLE32(r + 20)});
    }
    return points;
}

uint32_t ListType(const RiffChunk& c)
{
    if (c.id != ChunkId("LIST") || c.bytes.size() < 12)
        return 0;
    return GetLE32(c.bytes.data() + 8);
}

namespace {

// Walks the sub-chunks of a LIST: fn(id, content, contentSize, whole bytes).
template <typename Fn>
void ForEachSub(const RiffChunk& list, Fn fn)
{
    const uint64_t end = std::min<uint64_t>(uint64_t(list.size) + 8, list.bytes.size());
    uint64_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* h = list.bytes.data() + at;
        const uint32_t size = GetLE32(h + 4);
        if (at + 8 + size > end)
            break;
        const uint64_t whole = std::min<uint64_t>(8 + uint64_t(size) + (size & 1), end - at);
        fn(GetLE32(h), h + 8, size, std::vector<uint8_t>(h, h + whole));
        at += 8 + uint64_t(size) + (size & 1);
    }
}

std::string CText(const uint8_t* p, uint32_t n)
{
    size_t len = 0;
    while (len < n && p[len])
        ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

} // namespace

std::string AdtlEntry::Text() const
{
    if (bytes.size() < 12)
        return {};
    const uint32_t size = GetLE32(bytes.data() + 4);
    const uint32_t skip = id == ChunkId("ltxt") ? 24 : 4;
    if (size < skip)
        return {};
    return CText(bytes.data() + 8 + skip,
                 uint32_t(std::min<uint64_t>(size - skip, bytes.size() - 8 - skip)));
}

bool ParseAdtl(const RiffChunk& list, std::vector<AdtlEntry>& entries)
{
    entries.clear();
    if (ListType(list) != ChunkId("adtl"))
        return false;
    ForEachSub(list, [&](uint32_t id, const uint8_t* p, uint32_t size, std::vector<uint8_t> whole) {
        entries.push_back({id, size >= 4 ? GetLE32(p) : 0, std::move(whole)});
    });
    return true;
}

bool ParseInfo(const RiffChunk& list, std::vector<std::pair<std::string, std::string>>& texts)
{
    texts.clear();
    if (ListType(list) != ChunkId("INFO"))
        return false;
    ForEachSub(list, [&](uint32_t id, const uint8_t* p, uint32_t size, const std::vector<uint8_t>&) {
        texts.emplace_back(FourCCText(id), CText(p, size));
    });
    return true;
}

RiffChunk MakeChunk(uint32_t id, const std::vector<uint8_t>& content, bool afterData)
{
    RiffChunk c;
    c.id = id;
    c.size = uint32_t(content.size());
    c.afterData = afterData;
    c.bytes.resize(8 + content.size() + (content.size() & 1), 0);
    PutLE32(c.bytes.data(), id);
    PutLE32(c.bytes.data() + 4, c.size);
    if (!content.empty())
        std::memcpy(c.bytes.data() + 8, content.data(), content.size());
    return c;
}

} // namespace kadrune
