// SPDX-License-Identifier: MIT
// RIFF chunk file I/O over ordinary files: buffered reading, writing, and
// navigation by chunk. All offsets are 64-bit so no chunk size can wrap one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/Result.h"

namespace kadrune {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) |
           (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t kFourCCRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kFourCCWave = MakeFourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFmt = MakeFourCC('f', 'm', 't', ' ');
constexpr uint32_t kFourCCData = MakeFourCC('d', 'a', 't', 'a');
constexpr uint32_t kFourCCRf64 = MakeFourCC('R', 'F', '6', '4');
constexpr uint32_t kFourCCBw64 = MakeFourCC('B', 'W', '6', '4');
constexpr uint32_t kFourCCDs64 = MakeFourCC('d', 's', '6', '4');
constexpr uint32_t kFourCCFact = MakeFourCC('f', 'a', 'c', 't');

// One chunk as the navigation sees it.
struct ChunkInfo {
    uint32_t ckid = 0;         // chunk id
    uint32_t cksize = 0;       // size of the chunk's data, as in the file
    uint32_t fccType = 0;      // form type of a RIFF chunk
    uint64_t dwDataOffset = 0; // file offset of the chunk's data
    uint32_t dwFlags = 0;      // kChunkDirty when this writer created it
};

constexpr uint32_t kChunkDirty = 0x10;

// Descend flags.
constexpr unsigned kFindChunk = 0x10;
constexpr unsigned kFindRiff = 0x20;
// CreateChunk flag.
constexpr unsigned kCreateRiff = 0x20;

struct RiffLayout;

class CRiffFile {
public:
    enum class CreateMode {
        Truncate,  // create or truncate
        Exclusive, // fail when the name exists (a link there is never followed)
    };

    // Open for buffered reading; null on failure.
    static std::unique_ptr<CRiffFile> OpenRead(const std::string& path);
    // Create for writing; null on failure.
    static std::unique_ptr<CRiffFile> Create(const std::string& path,
                                             CreateMode mode = CreateMode::Truncate,
                                             unsigned permissions = 0666);

    ~CRiffFile(); // flushes and closes; errors are lost, call Close to see them

    CRiffFile(const CRiffFile&) = delete;
    CRiffFile& operator=(const CRiffFile&) = delete;

    // From the current position, skip chunks until one matches: a "RIFF"
    // chunk with ck.fccType (kFindRiff), or a chunk with ck.ckid
    // (kFindChunk). The search ends at the end of `parent` or of the file.
    // Found: ck filled, position at its data (after the form type for
    // RIFF). NotWave when no chunk matches.
    Result Descend(ChunkInfo& ck, const ChunkInfo* parent, unsigned flags);
    // Fix the size and pad of a chunk this writer created, then move past
    // the chunk and its pad byte. WriteFailed on a write error or a chunk
    // larger than its size field can say.
    Result Ascend(ChunkInfo& ck);
    // Write a chunk header at the current position and mark ck as created;
    // position at the chunk's data. WriteFailed on a write error.
    Result CreateChunk(ChunkInfo& ck, unsigned flags);

    // Read and Write give counts, not a Result: bytes read, 0 at end of
    // file, -1 on error (errno set).
    int32_t Read(void* buffer, int32_t count);
    // Bytes written; -1 on error.
    int32_t Write(const void* buffer, int32_t count);
    // Move forward by offset bytes from the current position.
    Result Seek(int64_t offset);
    // Back to the start of a file being read; what was read stays buffered.
    void Rewind() { m_pos = 0; }
    // Overwrite count bytes at offset of a file being written (a size field
    // fixed at the end); the position stays.
    Result Patch(uint64_t offset, const void* buffer, uint32_t count) { return WriteAt(offset, buffer, count); }
    // Current position.
    uint64_t Tell() const { return m_pos; }
    // Up to count bytes at offset, past the read buffer and without moving
    // the position: for reading a file backwards. Bytes read; -1 on error.
    int32_t ReadDirect(uint64_t offset, void* buffer, int32_t count);
    // Bytes this handle has read from the file so far, buffered or not.
    uint64_t BytesRead() const { return m_bytesRead; }

    // Write out buffered data and fsync the file.
    Result Sync();
    // Flush and close. WriteFailed when a buffered write or the close of a
    // file being written failed.
    Result Close();

    int Fd() const { return m_fd; }
    // The file as OpenRead found it (null for a created file), so that the
    // walk and the identity need no stat of their own.
    const struct stat* Opened() const { return m_writing ? nullptr : &m_opened; }
    // The chunk walk of this open, kept by whoever walked it (OpenWave), so
    // that a job reads the chunks it lists without walking them again.
    void KeepWalk(std::shared_ptr<const RiffLayout> walk) { m_walk = std::move(walk); }
    const RiffLayout* Walked() const { return m_walk.get(); }

private:
    CRiffFile(int fd, bool writing);
    Result FlushWrite();
    // all: everything written so far; otherwise in steps as writing goes on.
    void StartWriteback(bool all = false);
    // Refills the read buffer at the position; m_bufLen 0 at end of file.
    Result FillRead();
    Result ReadAt(uint64_t offset, void* buffer, uint32_t count); // exact read, for headers
    Result WriteAt(uint64_t offset, const void* buffer, uint32_t count);
    uint64_t FileSize();
    // Marks the handle failed with errno's text, kept for every later call.
    Result WriteError();

    int m_fd = -1;
    bool m_writing = false;
    bool m_error = false;
    int m_errno = 0; // of the write that failed
    uint64_t m_pos = 0; // logical position
    // Read buffer: bytes [m_bufStart, m_bufStart + m_bufLen) of the file.
    // Write buffer: pending bytes to go at m_bufStart.
    std::unique_ptr<uint8_t[]> m_buf;
    uint64_t m_bufStart = 0;
    uint32_t m_bufLen = 0;
    uint64_t m_fileSize = UINT64_MAX; // cached for reading
    uint64_t m_writebackFrom = 0;     // written data not yet handed to writeback
    uint64_t m_bytesRead = 0;
    struct stat m_opened {}; // a file for reading: its fstat at OpenRead
    std::shared_ptr<const RiffLayout> m_walk;
};

} // namespace kadrune
