// SPDX-License-Identifier: MIT
#include "Chunks.h"

#include <cstring>
#include <algorithm>
#include <unistd.h>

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
    for (size_t i = 0; i < 4; ++i)
        s[i] = char((id >> (8 * i)) & 0xFF);
    return s;
}

uint32_t ChunkId(const char* t)
{
    return MakeFourCC(t[0], t[1], t[2], t[3]);
}

namespace {

Result Collect(int fd, const std::string& path, const RiffLayout& layout, ChunkList& list)
{
    bool seenData = false;
    uint64_t held = 0;
    for (const WalkedChunk& w : layout.chunks) {
        list.layout.push_back({w.id, w.size, w.offset});
        if (w.id == kFourCCData && !seenData) {
            seenData = true;
            list.dataOffset = w.offset;
            continue;
        }
        if (IsOwnChunk(w.id))
            continue;
        // A chunk cut short by the file's end is not kept half; one whose
        // size came from ds64's table cannot be written back as it was.
        if (w.size > layout.fileSize - w.offset - 8 || w.size != w.sizeField)
            break;
        RiffChunk c;
        c.id = w.id;
        c.size = w.sizeField;
        c.afterData = seenData;
        const uint64_t whole = 8 + w.size + (w.size & 1);
        if (w.size > kMaxHeldChunk || held + whole > kMaxHeldTotal) {
            const size_t head = w.id == ChunkId("LIST") && w.size >= 4 ? 12 : 8;
            c.bytes.resize(head);
            if (Result r = ReadExact(fd, c.bytes.data(), head, w.offset); !r)
                return r;
            c.file = path;
            c.offset = w.offset;
            // A missing pad byte at the very end cannot be copied.
            c.length = std::min<uint64_t>(whole, layout.fileSize - w.offset);
            if (c.length < whole)
                break;
        } else {
            held += whole;
            c.bytes.resize(size_t(whole), 0);
            const uint64_t have = std::min<uint64_t>(whole, layout.fileSize - w.offset);
            if (Result r = ReadExact(fd, c.bytes.data(), size_t(have), w.offset); !r)
                return r;
            // A missing pad byte at the very end is written as 0.
            if (w.size & 1)
                c.bytes.back() = 0;
        }
        list.chunks.push_back(std::move(c));
        if (w.cut)
            break;
    }
    return Result::Success();
}

} // namespace

Result ScanChunks(const std::string& path, ChunkList& list)
{
    list = ChunkList{};
    int fd = -1;
    if (Result r = OpenRegularForRead(path, fd); !r)
        return r;
    Result r = ScanChunksOf(fd, path, list);
    close(fd);
    return r;
}

Result ScanChunksOf(int fd, const std::string& path, ChunkList& list, const struct stat* known)
{
    list = ChunkList{};
    RiffLayout layout;
    Result r = WalkRiff(fd, layout, known);
    if (r)
        r = Collect(fd, path, layout, list);
    return r;
}

Result ScanChunksOf(const CRiffFile& file, const std::string& path, ChunkList& list)
{
    const RiffLayout* walked = file.Walked();
    if (!walked)
        return ScanChunksOf(file.Fd(), path, list, file.Opened());
    list = ChunkList{};
    return Collect(file.Fd(), path, *walked, list);
}

std::vector<CuePoint> ParseCue(const RiffChunk& cue)
{
    std::vector<CuePoint> points;
    // The count is believed only as far as the chunk holds its records.
    const uint64_t content = std::min<uint64_t>(cue.size, cue.bytes.size() - std::min<size_t>(cue.bytes.size(), 8));
    if (content < 4)
        return points;
    const uint8_t* p = cue.bytes.data() + 8;
    const uint64_t avail = (content - 4) / 24;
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
    for (size_t n = 0; at + 8 <= end && n < kMaxChunks; ++n) {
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
