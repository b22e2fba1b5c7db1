// SPDX-License-Identifier: MIT
// The chunks of a WAV file besides its format and samples, as found on disk,
// and the readers of the ones that point into the samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ChunkWalker.h"
#include "platform/Result.h"
#include "platform/RiffFile.h"

namespace kadrune {

// One chunk of the WAVE form, header and pad byte included in `bytes`.
// What the held chunks of one file may take in memory together.
constexpr uint64_t kMaxHeldTotal = 64u << 20;

struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;     // as its header says
    bool afterData = false;
    std::vector<uint8_t> bytes;
    // A chunk too big to hold (kMaxHeldChunk): bytes has its header (and a
    // LIST's type) only, and the whole chunk, `length` bytes with its pad,
    // is copied from `file` at `offset` when written.
    std::string file;
    uint64_t offset = 0;
    uint64_t length = 0;
    bool ByOffset() const { return !file.empty(); }
};

struct ChunkList {
    std::vector<RiffChunk> chunks; // neither fmt, data, fact nor ds64
    // Every chunk in file order with its offset, the four above included.
    struct Entry {
        uint32_t id;
        uint64_t size;
        uint64_t offset; // of the chunk's header
    };
    std::vector<Entry> layout;
    uint64_t dataOffset = 0; // of the data chunk's header
};

// Walks the WAVE form of path with the shared walker (WalkRiff); chunks that
// stand past the end of the file are left out. The data chunk's content is
// never read; others over kMaxHeldChunk, or past kMaxHeldTotal in all, are
// kept by offset.
Result ScanChunks(const std::string& path, ChunkList& list);
// The same through fd, a descriptor already open on path's file (read with
// pread only, so its position stays).
Result ScanChunksOf(int fd, const std::string& path, ChunkList& list,
                    const struct stat* known = nullptr);
// The same from the walk an open already made (CRiffFile::Walked), else
// walking the file.
Result ScanChunksOf(const CRiffFile& file, const std::string& path, ChunkList& list);

constexpr uint32_t kFourCCCue = MakeFourCC('c', 'u', 'e', ' ');

std::string FourCCText(uint32_t id);
uint32_t ChunkId(const char* text);

// A cue point (24-byte record of "cue ").
struct CuePoint {
    uint32_t id = 0;
    uint32_t position = 0;
    uint32_t chunk = 0;
    uint32_t chunkStart = 0;
    uint32_t blockStart = 0;
    uint32_t sampleOffset = 0;
};
std::vector<CuePoint> ParseCue(const RiffChunk& cue);

// A "labl", "note" or "ltxt" of a LIST/adtl, whole (header and pad included).
struct AdtlEntry {
    uint32_t id = 0;   // labl, note, ltxt or other
    uint32_t cue = 0;  // the cue point it names
    std::vector<uint8_t> bytes;
    std::string Text() const; // labl and note: the text; ltxt: its text
};
// The entries of a LIST chunk of type adtl; false when it is not one.
bool ParseAdtl(const RiffChunk& list, std::vector<AdtlEntry>& entries);

// The INFO texts of a LIST/INFO chunk, as id and text.
bool ParseInfo(const RiffChunk& list, std::vector<std::pair<std::string, std::string>>& texts);

// Builds a chunk from its id and content, pad byte added.
RiffChunk MakeChunk(uint32_t id, const std::vector<uint8_t>& content, bool afterData);

// The LIST type (the 4 bytes after the header); 0 for any other chunk.
uint32_t ListType(const RiffChunk& c);

} // namespace kadrune
