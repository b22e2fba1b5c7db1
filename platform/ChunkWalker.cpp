// SPDX-License-Identifier: MIT
#include "ChunkWalker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/LittleEndian.h"
#include "platform/Os.h"
#include "platform/RiffFile.h"

namespace kadrune {

namespace {

// Chunk headers lie close together: one read of a window serves most of them.
class CHeaderReader {
public:
    explicit CHeaderReader(int fd) : m_fd(fd) {}
    bool Read(void* out, size_t n, uint64_t offset)
    {
        if (n > sizeof m_buf)
            return ReadExact(m_fd, out, n, offset).Ok();
        if (offset < m_start || offset - m_start + n > m_len) {
            os::ssize_t r;
            do
                r = os::ReadAt(m_fd, m_buf, sizeof m_buf, offset);
            while (r < 0 && errno == EINTR);
            if (r < 0)
                return false;
            m_start = offset;
            m_len = size_t(r);
            if (n > m_len)
                return false;
        }
        std::memcpy(out, m_buf + (offset - m_start), n);
        return true;
    }

private:
    int m_fd;
    uint64_t m_start = 0;
    size_t m_len = 0;
    uint8_t m_buf[4096];
};

Result TooMany()
{
    return Result::Fail(Status::NotWave, "more than " + std::to_string(kMaxChunks) +
                                             " chunks, more than any WAV file needs");
}

Result NoForm()
{
    return Result::Fail(Status::NotWave, "no RIFF form of type WAVE");
}

uint64_t Le64(const uint8_t* p)
{
    return uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32;
}

} // namespace

bool RiffLayout::Rf64() const
{
    return form == kFourCCRf64 || form == kFourCCBw64;
}

long RiffLayout::Find(uint32_t id, size_t from) const
{
    for (size_t i = from; i < chunks.size(); ++i)
        if (chunks[i].id == id)
            return long(i);
    return -1;
}

Result ReadExact(int fd, void* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        os::ssize_t r = os::ReadAt(fd, static_cast<uint8_t*>(buffer) + done, count - done, offset + done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Result::Errno(Status::ReadFailed);
        if (r == 0)
            return Result::Fail(Status::ReadFailed, Fault::EndsEarly);
        done += size_t(r);
    }
    return Result::Success();
}

Result WalkRiff(int fd, RiffLayout& L, const os::FileStat* known)
{
    L = RiffLayout{};
    os::FileStat st;
    if (known)
        st = *known;
    else if (os::Fstat(fd, st) != 0)
        return Result::Errno(Status::ReadFailed);
    if (!os::IsRegular(st))
        return Result::Fail(Status::OpenFailed, Fault::NotRegular);
    L.fileSize = uint64_t(st.st_size);
    CHeaderReader in(fd);
    uint8_t head[12];
    if (!in.Read(head, 12, 0))
        return NoForm();
    const uint32_t first = GetLE32(head);
    if ((first == kFourCCRf64 || first == kFourCCBw64) && GetLE32(head + 8) == kFourCCWave) {
        L.form = first;
        L.formSize = GetLE32(head + 4);
        // The form's size field says 0xFFFFFFFF; ds64's is often stale.
        L.end = L.fileSize;
    } else {
        // A plain RIFF form is looked for among the top-level chunks.
        uint64_t at = 0;
        for (size_t steps = 0;; ++steps) {
            if (steps >= kMaxChunks)
                return TooMany();
            if (at > L.fileSize || L.fileSize - at < 12) {
                if (first == MakeFourCC('R', 'I', 'F', 'X'))
                    return Result::Fail(Status::NotWave, "big-endian RIFX files are not supported");
                return NoForm();
            }
            if (!in.Read(head, 12, at))
                return NoForm();
            const uint32_t size = GetLE32(head + 4);
            if (GetLE32(head) == kFourCCRiff && size >= 4 && GetLE32(head + 8) == kFourCCWave)
                break;
            at += 8 + uint64_t(size) + (size & 1);
        }
        L.form = kFourCCRiff;
        L.formOffset = at;
        L.formSize = GetLE32(head + 4);
        L.end = std::min<uint64_t>(L.fileSize, at + 8 + uint64_t(L.formSize));
    }
    const bool rf64 = L.Rf64();
    bool haveDs64 = false;
    // ds64's table: the 64-bit sizes of other chunks that say 0xFFFFFFFF.
    std::vector<std::pair<uint32_t, uint64_t>> table;
    uint64_t at = L.formOffset + 12;
    while (at <= L.end && L.end - at >= 8) {
        if (L.chunks.size() >= kMaxChunks)
            return TooMany();
        uint8_t ck[8];
        if (!in.Read(ck, 8, at))
            break;
        WalkedChunk c;
        c.id = GetLE32(ck);
        c.sizeField = GetLE32(ck + 4);
        c.size = c.sizeField;
        c.offset = at;
        const uint64_t room = L.end - at - 8;
        if (rf64 && c.id == kFourCCDs64 && !haveDs64 && c.sizeField >= 24 && room >= 24) {
            uint8_t s[28] = {};
            const size_t want = c.sizeField >= 28 && room >= 28 ? 28 : 24;
            if (in.Read(s, want, at + 8)) {
                haveDs64 = true;
                L.dataSize64 = Le64(s + 8);
                // The table's count is believed only as far as the chunk holds it.
                uint64_t n = want == 28 ? GetLE32(s + 24) : 0;
                n = std::min<uint64_t>(n, (std::min<uint64_t>(c.sizeField, room) - 28) / 12);
                n = std::min<uint64_t>(n, kMaxChunks);
                std::vector<uint8_t> t(size_t(n) * 12);
                if (n && ReadExact(fd, t.data(), t.size(), at + 8 + 28))
                    for (size_t i = 0; i < n; ++i)
                        table.emplace_back(GetLE32(&t[12 * i]), Le64(&t[12 * i + 4]));
            }
        }
        if (rf64 && c.sizeField == UINT32_MAX) {
            if (c.id == kFourCCData && haveDs64)
                c.size = L.dataSize64;
            else
                for (const auto& [id, size] : table)
                    if (id == c.id) {
                        c.size = size;
                        break;
                    }
        }
        c.cut = c.size > room;
        L.chunks.push_back(c);
        // A chunk that runs past the end is the last one; the step is at
        // least 8 bytes and never wraps, as size <= room < 2^63.
        if (c.cut)
            break;
        at += 8 + c.size + (c.size & 1);
    }
    if (rf64 && !haveDs64)
        return Result::Fail(Status::NotWave, "an RF64 file without a ds64 chunk");
    return Result::Success();
}

Result OpenRegularForRead(const std::string& path, int& fd)
{
    fd = -1;
    const Result notRegular = Result::Fail(Status::OpenFailed, Fault::NotRegular);
    // Never opened at all when the name is not a file: opening a device can
    // have effects of its own, and a FIFO would block.
    os::FileStat st;
    if (os::Stat(path, st) != 0)
        return Result::Errno(Status::OpenFailed);
    if (!os::IsRegular(st))
        return notRegular;
    const int opened = os::Open(path, os::kRead);
    if (opened < 0)
        return Result::Errno(Status::OpenFailed);
    if (os::Fstat(opened, st) != 0 || !os::IsRegular(st)) {
        os::Close(opened);
        return notRegular;
    }
    fd = opened;
    return Result::Success();
}

Result CopyFromFile(CRiffFile& out, const std::string& path, uint64_t offset, uint64_t length)
{
    int fd = -1;
    if (Result r = OpenRegularForRead(path, fd); !r)
        return r;
    constexpr size_t kStep = 1u << 20;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[kStep]);
    Result r = Result::Success();
    while (r && length > 0) {
        const size_t n = size_t(std::min<uint64_t>(length, kStep));
        r = ReadExact(fd, buf.get(), n, offset);
        if (r && out.Write(buf.get(), int32_t(n)) != int32_t(n))
            r = Result::Errno(Status::WriteFailed);
        offset += n;
        length -= n;
    }
    os::Close(fd);
    return r;
}

} // namespace kadrune
