// SPDX-License-Identifier: MIT
// A job's output: the header, the samples and the chunks around them, as
// RIFF or, past what 32-bit sizes can say, RF64.
#include "WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ChunkWalker.h"
#include "platform/LittleEndian.h"
#include "wave/SampleFormat.h"

namespace kadrune {

namespace {

constexpr uint64_t kDs64Offset = 20; // data of the "ds64" chunk that follows "RF64", size, "WAVE"
constexpr uint32_t kDs64Size = 28;   // three 64-bit sizes and an empty table

// A write of count bytes that fell short: errno's text.
Result Written(int32_t wrote, int32_t count)
{
    return wrote == count ? Result::Success() : Result::Errno(Status::WriteFailed);
}

Result WriteBytes(CRiffFile& out, const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t at = from; at < to;) {
        const int32_t n = int32_t(std::min<size_t>(to - at, 1u << 20));
        if (Result r = Written(out.Write(bytes.data() + at, n), n); !r)
            return r;
        at += size_t(n);
    }
    return Result::Success();
}

Result WriteBytes(CRiffFile& out, const std::vector<uint8_t>* bytes,
                  const std::vector<OutputChunks::Copy>* copies = nullptr)
{
    if (!bytes)
        return Result::Success();
    size_t at = 0;
    if (copies)
        for (const OutputChunks::Copy& c : *copies) {
            if (c.at < at || c.at > bytes->size())
                return Result::Fail(Status::WriteFailed, "a copied chunk out of place");
            if (Result r = WriteBytes(out, *bytes, at, c.at); !r)
                return r;
            if (Result r = CopyFromFile(out, c.file, c.offset, c.length); !r)
                return r;
            at = c.at;
        }
    return WriteBytes(out, *bytes, at, bytes->size());
}

uint64_t CopiedBytes(const std::vector<OutputChunks::Copy>& copies)
{
    uint64_t n = 0;
    for (const OutputChunks::Copy& c : copies)
        n += c.length;
    return n;
}

} // namespace

Result WriteWaveHeader(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                       uint64_t expectedData, const OutputChunks* chunks)
{
    riff = ChunkInfo{};
    sub = ChunkInfo{};
    const uint32_t fmtSize = FormatRecordSize(wfx);
    const bool fact = NeedsFact(wfx);
    // Everything the RIFF size counts besides the data and its pad byte.
    const uint64_t extra = chunks ? chunks->before.size() + chunks->after.size() +
                                        CopiedBytes(chunks->copiedBefore) + CopiedBytes(chunks->copiedAfter)
                                  : 0;
    const uint64_t overhead = 4 + 8 + fmtSize + (fact ? 12 : 0) + 8 + extra;
    const bool rf64 = overhead + expectedData + (expectedData & 1) > UINT32_MAX;
    riff.fccType = kFourCCWave;
    if (rf64) {
        uint8_t head[12 + 8 + kDs64Size] = {};
        PutLE32(head, kFourCCRf64);
        PutLE32(head + 4, UINT32_MAX);
        PutLE32(head + 8, kFourCCWave);
        PutLE32(head + 12, kFourCCDs64);
        PutLE32(head + 16, kDs64Size);
        if (Result r = Written(out.Write(head, sizeof head), int32_t(sizeof head)); !r)
            return r;
        riff.ckid = kFourCCRf64;
        riff.cksize = UINT32_MAX;
        riff.dwDataOffset = 8;
        riff.dwFlags = kChunkDirty;
    } else if (Result r = out.CreateChunk(riff, kCreateRiff); !r) {
        return r;
    }
    sub.ckid = kFourCCFmt;
    sub.cksize = fmtSize;
    if (Result r = out.CreateChunk(sub, 0); !r)
        return r;
    uint8_t rec[40];
    BuildFormatRecord(wfx, rec);
    if (Result r = Written(out.Write(rec, int32_t(fmtSize)), int32_t(fmtSize)); !r)
        return r;
    if (Result r = out.Ascend(sub); !r)
        return r;
    if (Result r = WriteBytes(out, chunks ? &chunks->before : nullptr, chunks ? &chunks->copiedBefore : nullptr); !r)
        return r;
    if (fact) {
        // The count is filled in when the output is finished.
        uint8_t chunk[12] = {};
        PutLE32(chunk, kFourCCFact);
        PutLE32(chunk + 4, 4);
        if (Result r = Written(out.Write(chunk, 12), 12); !r)
            return r;
    }
    // The data chunk's size field says what the previous chunk's did until
    // it is left; RF64 says 0xFFFFFFFF for good.
    sub.ckid = kFourCCData;
    if (rf64)
        sub.cksize = UINT32_MAX;
    return out.CreateChunk(sub, 0);
}

Result FinishWaveOutput(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                        const OutputChunks* chunks)
{
    if (out.Tell() < sub.dwDataOffset)
        return Result::Errno(Status::WriteFailed, EINVAL);
    const uint64_t data = out.Tell() - sub.dwDataOffset;
    const uint64_t frames = wfx.nBlockAlign ? data / wfx.nBlockAlign : 0;
    const std::vector<uint8_t>* after = chunks ? &chunks->after : nullptr;
    const std::vector<OutputChunks::Copy>* copied = chunks ? &chunks->copiedAfter : nullptr;
    if (riff.ckid == kFourCCRf64) {
        if (data & 1) {
            uint8_t pad = 0;
            if (Result r = Written(out.Write(&pad, 1), 1); !r)
                return r;
        }
        if (Result r = WriteBytes(out, after, copied); !r)
            return r;
        uint8_t sizes[24];
        const uint64_t values[3] = {out.Tell() - 8, data, frames};
        for (int i = 0; i < 3; ++i) {
            PutLE32(sizes + 8 * i, uint32_t(values[i]));
            PutLE32(sizes + 8 * i + 4, uint32_t(values[i] >> 32));
        }
        if (Result r = out.Patch(kDs64Offset, sizes, sizeof sizes); !r)
            return r;
        sub.dwFlags &= ~kChunkDirty;
        riff.dwFlags &= ~kChunkDirty;
    } else {
        if (Result r = out.Ascend(sub); !r)
            return r;
        if (Result r = WriteBytes(out, after, copied); !r)
            return r;
        if (Result r = out.Ascend(riff); !r)
            return r;
    }
    if (NeedsFact(wfx)) {
        uint8_t count[4];
        PutLE32(count, frames > UINT32_MAX ? UINT32_MAX : uint32_t(frames));
        // "fact" lies right before the data chunk's header.
        if (Result r = out.Patch(sub.dwDataOffset - 12, count, 4); !r)
            return r;
    }
    return Result::Success();
}

Result CWaveWriter::CreateOutput(const std::string& path, CRiffFile::CreateMode mode,
                                 uint64_t expectedData, unsigned permissions)
{
    std::unique_ptr<CRiffFile> f = CRiffFile::Create(path, mode, permissions);
    m_file.reset();
    if (!f)
        return Result::Errno(Status::WriteFailed, errno, Op::Open);
    return Begin(std::move(f), expectedData);
}

Result CWaveWriter::Begin(std::unique_ptr<CRiffFile> file, uint64_t expectedData)
{
    m_dataSize = 0;
    if (!file)
        return Result::Errno(Status::WriteFailed, EBADF);
    if (Result r = WriteWaveHeader(*file, m_wfx, m_ckRiff, m_ckSub, expectedData, &m_chunks); !r)
        return r;
    m_file = std::move(file);
    return Result::Success();
}

int32_t CWaveWriter::WriteData(const uint8_t* buffer, int32_t n)
{
    if (!m_file) {
        errno = EBADF;
        return -1;
    }
    m_dataSize += uint64_t(n);
    return m_file->Write(buffer, n);
}

Result CWaveWriter::FinishOutput()
{
    if (!m_file)
        return Result::Errno(Status::WriteFailed, EBADF);
    Result r = FinishWaveOutput(*m_file, m_wfx, m_ckRiff, m_ckSub, &m_chunks);
    Result closed = m_file->Close();
    m_file.reset();
    return r ? closed : r;
}

} // namespace kadrune
