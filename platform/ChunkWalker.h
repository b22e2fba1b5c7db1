// SPDX-License-Identifier: MIT
// The one walk over the chunks of a RIFF/RF64 WAVE file, shared by opening a
// clip and by the metadata scan. Every size is checked before it is used, the
// walk only moves forward, and it stops at the form's or the file's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Os.h"
#include "platform/Result.h"

namespace kadrune {

class CRiffFile;

// More chunks than any real WAV file holds; past it the file is refused
// rather than walked for minutes (millions of empty chunks).
constexpr size_t kMaxChunks = 10000;
// Chunks larger than this are never read whole: they are kept by offset and
// copied from file to file when written.
constexpr uint64_t kMaxHeldChunk = 16u << 20;

struct WalkedChunk {
    uint32_t id = 0;
    uint32_t sizeField = 0; // as its header says
    uint64_t size = 0;      // the content's size (from ds64 for RF64 sizes)
    uint64_t offset = 0;    // of the chunk's header
    // The content runs past the end of the form or of the file.
    bool cut = false;
};

struct RiffLayout {
    uint32_t form = 0;          // RIFF, RF64 or BW64
    uint32_t formSize = 0;      // the form header's size field
    uint64_t formOffset = 0;    // of the form's header
    uint64_t fileSize = 0;
    uint64_t end = 0;           // where the walk stopped looking
    uint64_t dataSize64 = 0;    // ds64's data size (RF64)
    std::vector<WalkedChunk> chunks; // in file order, the form's own excluded
    bool Rf64() const;
    // The first chunk with id at or after index from; -1 when none.
    long Find(uint32_t id, size_t from = 0) const;
};

// Reads the layout of the WAVE form in fd (a regular file, read with pread
// only). NotWave with the reason when no form can be walked. known: fd's
// fstat when the caller has one.
Result WalkRiff(int fd, RiffLayout& layout, const os::FileStat* known = nullptr);

// Reads count bytes at offset exactly; ReadFailed on an error or a short file.
Result ReadExact(int fd, void* buffer, size_t count, uint64_t offset);

// Opens path for reading without blocking and without effects: a FIFO, a
// device or a socket is refused at once. OpenFailed with the reason on
// failure; fd is then -1. On success fd is blocking again.
Result OpenRegularForRead(const std::string& path, int& fd);

// Appends length bytes of path from offset to out: OpenFailed or ReadFailed
// when the file could not give them all, WriteFailed when a write failed.
Result CopyFromFile(CRiffFile& out, const std::string& path, uint64_t offset, uint64_t length);

} // namespace kadrune
