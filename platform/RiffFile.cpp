// SPDX-License-Identifier: MIT
#include "RiffFile.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include "Os.h"

namespace kadrune {

namespace {

// Large enough that the 4096- and 16384-byte calls of the block loops cost no
// system call of their own.
constexpr uint32_t kBufferSize = 256 * 1024;

os::ssize_t PreadFull(int fd, void* buffer, size_t count, uint64_t offset)
{
    return os::ReadFullAt(fd, buffer, count, offset);
}

bool PwriteFull(int fd, const void* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        os::ssize_t r = os::WriteAt(fd, static_cast<const uint8_t*>(buffer) + done, count - done,
                                    offset + done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0) {
            errno = EIO;
            return false;
        }
        done += size_t(r);
    }
    return true;
}

// The buffers of a thread's closed files, taken again by its next open: a
// batch of many small files allocates them once, not twice per file, and the
// heap is not trimmed and grown again between files.
struct BufferPool {
    static constexpr int kKept = 4;
    std::unique_ptr<uint8_t[]> spare[kKept];
    int count = 0;
    ~BufferPool();
};
thread_local BufferPool t_pool;
// Set once the thread's pool is gone (a file closed during the thread's exit).
thread_local bool t_poolGone = false;

BufferPool::~BufferPool()
{
    t_poolGone = true;
}

std::unique_ptr<uint8_t[]> TakeBuffer()
{
    if (!t_poolGone && t_pool.count > 0)
        return std::move(t_pool.spare[--t_pool.count]);
    return std::unique_ptr<uint8_t[]>(new uint8_t[kBufferSize]);
}

void GiveBack(std::unique_ptr<uint8_t[]> buffer)
{
    if (buffer && !t_poolGone && t_pool.count < BufferPool::kKept)
        t_pool.spare[t_pool.count++] = std::move(buffer);
}

} // namespace

CRiffFile::CRiffFile(int fd, bool writing) : m_fd(fd), m_writing(writing), m_buf(TakeBuffer()) {}

CRiffFile::~CRiffFile()
{
    (void)Close();
    GiveBack(std::move(m_buf));
}

std::unique_ptr<CRiffFile> CRiffFile::OpenRead(const std::string& path)
{
    // Non-blocking open so that a FIFO or device node cannot hang us; only
    // regular files are WAV files.
    int fd = os::Open(path, os::kRead);
    if (fd < 0)
        return nullptr;
    os::FileStat st;
    if (os::Fstat(fd, st) != 0 || !os::IsRegular(st)) {
        os::Close(fd);
        return nullptr;
    }
    os::ReadsInOrder(fd);
    std::unique_ptr<CRiffFile> file(new CRiffFile(fd, false));
    // The size the navigation ends at is the one taken here, not a second fstat.
    file->m_fileSize = uint64_t(st.st_size);
    file->m_opened = st;
    return file;
}

std::unique_ptr<CRiffFile> CRiffFile::Create(const std::string& path, CreateMode mode,
                                             unsigned permissions)
{
    // Never blocked by a FIFO standing at the name, never its terminal.
    unsigned flags = os::kWrite | os::kCreate | os::kNonBlock;
    flags |= mode == CreateMode::Exclusive ? unsigned(os::kExclusive) : unsigned(os::kTruncate);
    int fd = os::Open(path, flags, permissions);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<CRiffFile>(new CRiffFile(fd, true));
}

uint64_t CRiffFile::FileSize()
{
    if (m_writing) {
        os::FileStat st;
        uint64_t onDisk = os::Fstat(m_fd, st) == 0 ? uint64_t(st.st_size) : 0;
        uint64_t buffered = m_bufStart + m_bufLen;
        return onDisk > buffered ? onDisk : buffered;
    }
    if (m_fileSize == UINT64_MAX) {
        os::FileStat st;
        if (os::Fstat(m_fd, st) != 0)
            return 0;
        m_fileSize = uint64_t(st.st_size);
    }
    return m_fileSize;
}

Result CRiffFile::WriteError()
{
    if (!m_error) {
        m_error = true;
        m_errno = errno;
    }
    return Result::Errno(Status::WriteFailed, m_errno);
}

Result CRiffFile::FillRead()
{
    // Up to the size known at open: a file that ends inside the buffer
    // costs one pread, not a second one that finds the end.
    uint32_t want = kBufferSize;
    if (m_fileSize != UINT64_MAX)
        want = m_pos >= m_fileSize ? 0 : uint32_t(std::min<uint64_t>(want, m_fileSize - m_pos));
    os::ssize_t r = want ? PreadFull(m_fd, m_buf.get(), want, m_pos) : 0;
    if (r < 0) {
        m_bufLen = 0;
        return Result::Errno(Status::ReadFailed);
    }
    m_bufStart = m_pos;
    m_bufLen = uint32_t(r);
    m_bytesRead += uint64_t(r);
    return Result::Success();
}

int32_t CRiffFile::ReadDirect(uint64_t offset, void* buffer, int32_t count)
{
    if (m_fd < 0 || count < 0 || m_writing) {
        errno = count < 0 ? EINVAL : EBADF;
        return -1;
    }
    os::ssize_t r = PreadFull(m_fd, buffer, size_t(count), offset);
    if (r > 0)
        m_bytesRead += uint64_t(r);
    return int32_t(r);
}

int32_t CRiffFile::Read(void* buffer, int32_t count)
{
    if (m_fd < 0 || count < 0) {
        errno = count < 0 ? EINVAL : EBADF;
        return -1;
    }
    if (m_writing) {
        if (!FlushWrite())
            return -1;
        os::ssize_t r = PreadFull(m_fd, buffer, size_t(count), m_pos);
        if (r > 0)
            m_pos += uint64_t(r);
        return int32_t(r);
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (m_pos >= m_bufStart && m_pos < m_bufStart + m_bufLen) {
            uint32_t off = uint32_t(m_pos - m_bufStart);
            uint32_t n = m_bufLen - off;
            if (n > uint32_t(count - done))
                n = uint32_t(count - done);
            std::memcpy(out + done, m_buf.get() + off, n);
            done += int32_t(n);
            m_pos += n;
            continue;
        }
        uint32_t left = uint32_t(count - done);
        if (left >= kBufferSize) {
            os::ssize_t r = PreadFull(m_fd, out + done, left, m_pos);
            if (r < 0)
                return done ? done : -1;
            m_bytesRead += uint64_t(r);
            done += int32_t(r);
            m_pos += uint64_t(r);
            break;
        }
        if (!FillRead())
            return done ? done : -1;
        if (m_bufLen == 0)
            break;
    }
    return done;
}

Result CRiffFile::FlushWrite()
{
    if (!m_writing || m_bufLen == 0)
        return m_error ? WriteError() : Result::Success();
    if (!PwriteFull(m_fd, m_buf.get(), m_bufLen, m_bufStart))
        (void)WriteError();
    m_bufStart += m_bufLen;
    m_bufLen = 0;
    StartWriteback();
    return m_error ? WriteError() : Result::Success();
}

void CRiffFile::StartWriteback(bool all)
{
    // Starts writing what we wrote so far to disk while we go on, so that the
    // final fsync has little left to wait for.
    constexpr uint64_t kWritebackStep = 8u << 20;
    if (all) {
        // The whole file, the header's sizes included: 0 runs to its end.
        os::StartWriteback(m_fd, 0, 0);
        m_writebackFrom = m_bufStart;
    } else if (m_bufStart > m_writebackFrom + kWritebackStep) {
        os::StartWriteback(m_fd, m_writebackFrom, m_bufStart - m_writebackFrom);
        m_writebackFrom = m_bufStart;
    }
}

int32_t CRiffFile::Write(const void* buffer, int32_t count)
{
    if (m_error) {
        errno = m_errno;
        return -1;
    }
    if (m_fd < 0 || !m_writing || count < 0) {
        errno = m_fd < 0 || !m_writing ? EBADF : EINVAL;
        return -1;
    }
    if (m_pos != m_bufStart + m_bufLen) {
        if (!FlushWrite())
            return -1;
        m_bufStart = m_pos;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t left = uint32_t(count);
    if (m_bufLen == 0 && left >= kBufferSize) {
        if (!PwriteFull(m_fd, in, left, m_pos)) {
            (void)WriteError();
            return -1;
        }
        m_pos += left;
        m_bufStart = m_pos;
        StartWriteback();
        return count;
    }
    while (left > 0) {
        uint32_t n = kBufferSize - m_bufLen;
        if (n > left)
            n = left;
        std::memcpy(m_buf.get() + m_bufLen, in, n);
        m_bufLen += n;
        in += n;
        left -= n;
        m_pos += n;
        if (m_bufLen == kBufferSize && !FlushWrite())
            return -1;
    }
    return count;
}

Result CRiffFile::WriteAt(uint64_t offset, const void* buffer, uint32_t count)
{
    if (Result r = FlushWrite(); !r)
        return r;
    if (!PwriteFull(m_fd, buffer, count, offset))
        return WriteError();
    return Result::Success();
}

Result CRiffFile::ReadAt(uint64_t offset, void* buffer, uint32_t count)
{
    uint64_t saved = m_pos;
    m_pos = offset;
    errno = 0;
    int32_t r = Read(buffer, int32_t(count));
    m_pos = saved;
    if (r == int32_t(count))
        return Result::Success();
    return r < 0 ? Result::Errno(Status::ReadFailed) : Result::Fail(Status::ReadFailed, Fault::EndsEarly);
}

Result CRiffFile::Seek(int64_t offset)
{
    if (m_fd < 0)
        return Result::Errno(Status::ReadFailed, EBADF);
    if (offset < 0)
        return Result::Errno(Status::ReadFailed, EINVAL);
    m_pos += uint64_t(offset);
    return Result::Success();
}

Result CRiffFile::Descend(ChunkInfo& ck, const ChunkInfo* parent, unsigned flags)
{
    if (m_fd < 0)
        return Result::Errno(Status::ReadFailed, EBADF);
    const Result notFound = Result::Fail(Status::NotWave, "no such chunk");
    uint64_t end = FileSize();
    if (parent) {
        uint64_t parentEnd = parent->dwDataOffset + parent->cksize;
        if (parentEnd < end)
            end = parentEnd;
    }
    for (;;) {
        if (m_pos + 8 > end)
            return notFound;
        uint8_t header[8];
        if (!ReadAt(m_pos, header, 8))
            return notFound;
        uint32_t id = GetLE32(header);
        uint32_t size = GetLE32(header + 4);
        uint64_t data = m_pos + 8;
        if (flags & kFindRiff) {
            uint8_t form[4];
            if (id == kFourCCRiff && size >= 4 && ReadAt(data, form, 4) && GetLE32(form) == ck.fccType) {
                ck.ckid = id;
                ck.cksize = size;
                ck.dwDataOffset = data;
                ck.dwFlags = 0;
                m_pos = data + 4;
                return Result::Success();
            }
        } else if (!(flags & kFindChunk) || id == ck.ckid) {
            ck.ckid = id;
            ck.cksize = size;
            ck.dwDataOffset = data;
            ck.dwFlags = 0;
            m_pos = data;
            return Result::Success();
        }
        m_pos = data + size + (size & 1u);
    }
}

Result CRiffFile::Ascend(ChunkInfo& ck)
{
    if (m_fd < 0)
        return Result::Errno(Status::WriteFailed, EBADF);
    if ((ck.dwFlags & kChunkDirty) && m_writing) {
        if (m_pos < ck.dwDataOffset)
            return Result::Errno(Status::WriteFailed, EINVAL);
        uint64_t size = m_pos - ck.dwDataOffset;
        // A chunk can only say up to 4 GiB - 1; a larger one would be corrupt.
        if (size > UINT32_MAX)
            return Result::Fail(Status::WriteFailed, "a chunk larger than its size field can say");
        if (uint32_t(size) != ck.cksize) {
            uint8_t field[4];
            PutLE32(field, uint32_t(size));
            if (Result r = WriteAt(ck.dwDataOffset - 4, field, 4); !r)
                return r;
            ck.cksize = uint32_t(size);
        }
        if (size & 1) {
            uint8_t pad = 0;
            if (Write(&pad, 1) != 1)
                return WriteError();
        }
        ck.dwFlags &= ~kChunkDirty;
        return Result::Success();
    }
    m_pos = ck.dwDataOffset + ck.cksize + (ck.cksize & 1u);
    return Result::Success();
}

Result CRiffFile::CreateChunk(ChunkInfo& ck, unsigned flags)
{
    if (m_fd < 0 || !m_writing)
        return Result::Errno(Status::WriteFailed, EBADF);
    uint8_t header[12];
    uint32_t n = 8;
    if (flags & kCreateRiff) {
        ck.ckid = kFourCCRiff;
        PutLE32(header, kFourCCRiff);
        PutLE32(header + 4, ck.cksize);
        PutLE32(header + 8, ck.fccType);
        n = 12;
    } else {
        PutLE32(header, ck.ckid);
        PutLE32(header + 4, ck.cksize);
    }
    uint64_t start = m_pos;
    if (Write(header, int32_t(n)) != int32_t(n))
        return WriteError();
    ck.dwDataOffset = start + 8;
    ck.dwFlags = kChunkDirty;
    return Result::Success();
}

Result CRiffFile::Sync()
{
    if (m_fd < 0)
        return Result::Errno(Status::WriteFailed, EBADF);
    if (Result r = FlushWrite(); !r)
        return r;
    return os::SyncFile(m_fd) == 0 ? Result::Success() : Result::Errno(Status::WriteFailed);
}

Result CRiffFile::Close()
{
    if (m_fd < 0)
        return Result::Success();
    Result r = FlushWrite();
    // A closed output is synced soon (a job's commit); its writeback runs
    // meanwhile, beside the next file's work. A small one is left to that
    // sync, which writes a batch's small files together on the kernel's
    // threads instead of one by one on ours.
    if (m_writing && r && m_bufStart >= (1u << 20))
        StartWriteback(true);
    if (os::Close(m_fd) != 0 && m_writing && r)
        r = Result::Errno(Status::WriteFailed);
    m_fd = -1;
    return r;
}

} // namespace kadrune
