// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/LittleEndian.h"
#include "wave/SampleFormat.h"

namespace kadrune {


bool IsUsableFormat(const WaveFormat& wfx)
{
    // The record as the reader keeps it: ParseFormat accepts it again.
    uint8_t rec[40] = {};
    BuildFormatRecord(wfx, rec);
    WaveFormat parsed;
    return ParseFormat(rec, FormatRecordSize(wfx), parsed).Ok();
}

CWaveFile::CWaveFile()
    : m_dwDataSize(0),
      m_dwDone(0),
      m_bStop(1),
      m_nPeak(-1),
      m_nLevel(1000),
      m_nFeedIn(0),
      m_nFeedOut(0),
      m_dwSkipIn(0),
      m_dwSkipOut(0),
      m_bSmoothFades(false)
{
    for (WaveHeader& h : m_whdr)
        h.lpData = nullptr;
}

CWaveFile::~CWaveFile()
{
    // Releases the device, the buffers, the file and the mailbox; nothing
    // still queued for the mailbox is handled afterwards.
    Stop();
}

namespace {

// The RIFF form of a file: plain RIFF, or RF64/BW64 whose sizes are in "ds64".
// dataSize64 is the data size that a data chunk of size 0xFFFFFFFF means.
Result FindWaveForm(std::unique_ptr<CRiffFile>& f, ChunkInfo& riff, uint64_t& dataSize64)
{
    riff = ChunkInfo{};
    riff.fccType = kFourCCWave;
    uint8_t head[12];
    const bool whole = f->Read(head, 12) == 12;
    const uint32_t id = whole ? GetLE32(head) : 0;
    if (!whole || (id != kFourCCRf64 && id != kFourCCBw64) || GetLE32(head + 8) != kFourCCWave) {
        // Plain RIFF is searched from the start again, as it always was.
        f->Rewind();
        if (f->Descend(riff, nullptr, kFindRiff) == 0)
            return Result::Success();
        if (id == MakeFourCC('R', 'I', 'F', 'X'))
            return Result::Fail(Status::NotWave, "big-endian RIFX files are not supported");
        return Result::Fail(Status::NotWave, "no RIFF form of type WAVE");
    }
    CRiffFile& file = *f;
    riff.ckid = id;
    riff.cksize = GetLE32(head + 4);
    riff.dwDataOffset = 8;
    ChunkInfo ds64;
    ds64.ckid = kFourCCDs64;
    uint8_t sizes[24];
    if (file.Descend(ds64, &riff, kFindChunk) != 0 || ds64.cksize < 24 || file.Read(sizes, 24) != 24)
        return Result::Fail(Status::NotWave, "an RF64 file without a ds64 chunk");
    dataSize64 = uint64_t(GetLE32(sizes + 8)) | uint64_t(GetLE32(sizes + 12)) << 32;
    file.Ascend(ds64);
    return Result::Success();
}

} // namespace

int CWaveFile::RefuseOpen(Result why)
{
    m_hmmio.reset();
    m_lastError = std::move(why);
    return 0;
}

int CWaveFile::OpenData(const std::string& path)
{
    auto fail = [this](Result why) { return RefuseOpen(std::move(why)); };
    std::unique_ptr<CRiffFile> f = CRiffFile::OpenRead(path);
    if (!f) {
        const int err = errno;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return fail(Result::Fail(Status::OpenFailed, "not a regular file"));
        return fail(Result::Fail(Status::OpenFailed, err ? std::strerror(err) : "cannot be opened"));
    }
    ChunkInfo riff;
    uint64_t dataSize64 = 0;
    if (Result r = FindWaveForm(f, riff, dataSize64); !r)
        return fail(std::move(r));
    ChunkInfo sub;
    sub.ckid = kFourCCFmt;
    if (f->Descend(sub, &riff, kFindChunk) != 0)
        return fail(Result::Fail(Status::NotWave, "no \"fmt \" chunk"));
    uint8_t rec[40];
    const uint32_t want = sub.cksize < sizeof rec ? sub.cksize : uint32_t(sizeof rec);
    if (f->Read(rec, int32_t(want)) != int32_t(want))
        return fail(Result::Fail(Status::NotWave, "the \"fmt \" chunk cannot be read"));
    WaveFormat wfx;
    if (Result r = ParseFormat(rec, want, wfx); !r)
        return fail(std::move(r));
    f->Ascend(sub);
    sub = ChunkInfo{};
    sub.ckid = kFourCCData;
    if (f->Descend(sub, &riff, kFindChunk) != 0)
        return fail(Result::Fail(Status::NotWave, "no \"data\" chunk after the \"fmt \" chunk"));
    uint64_t dataSize = sub.cksize;
    if (riff.ckid != kFourCCRiff && sub.cksize == UINT32_MAX)
        dataSize = dataSize64;
    if (dataSize == 0)
        return fail(Result::Fail(Status::NotWave, "the \"data\" chunk is empty"));
    // Only whole frames are samples; a part frame at the end is dropped.
    dataSize -= dataSize % wfx.nBlockAlign;
    if (dataSize == 0)
        return fail(Result::Fail(Status::NotWave, "the \"data\" chunk holds no whole frame"));
    m_wfx = wfx;
    m_dwDataSize = dataSize;
    m_dwDone = 0;
    m_ckRiff = riff;
    m_ckSub = sub;
    m_hmmio = std::move(f);
    m_lastError = Result::Success();
    return 1;
}

void CWaveFile::CloseFile()
{
    m_hmmio.reset();
}

int CWaveFile::SetFile(const std::string& path)
{
    m_strPath = path;
    if (!OpenData(path))
        return 0;
    CloseFile();
    return 1;
}

int32_t CWaveFile::ReadProcessed(uint8_t* buffer, uint32_t n)
{
    if (!m_hmmio)
        return -1;
    uint64_t region = RegionLength();
    // The trims may have shrunk under a reader; then nothing is left.
    uint64_t remaining = m_dwDone < region ? region - m_dwDone : 0;
    if (remaining < n)
        n = uint32_t(remaining);
    if (n > uint32_t(INT32_MAX))
        n = kBlockSize;
    int32_t r = n ? m_hmmio->Read(buffer, int32_t(n)) : 0;
    // A file that ends inside a frame gives whole frames only.
    if (r > 0 && m_wfx.nBlockAlign)
        r -= r % m_wfx.nBlockAlign;
    if (r > 0)
        ApplyEnvelope(m_dwDone, r, buffer);
    m_dwDone += n;
    return r;
}

namespace {

constexpr uint64_t kDs64Offset = 20; // data of the "ds64" chunk that follows "RF64", size, "WAVE"
constexpr uint32_t kDs64Size = 28;   // three 64-bit sizes and an empty table

bool WriteBytes(CRiffFile& out, const std::vector<uint8_t>* bytes)
{
    if (!bytes)
        return true;
    for (size_t at = 0; at < bytes->size();) {
        const int32_t n = int32_t(std::min<size_t>(bytes->size() - at, 1u << 20));
        if (out.Write(bytes->data() + at, n) != n)
            return false;
        at += size_t(n);
    }
    return true;
}

} // namespace

bool WriteWaveHeader(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                     uint64_t expectedData, const OutputChunks* chunks)
{
    riff = ChunkInfo{};
    sub = ChunkInfo{};
    const uint32_t fmtSize = FormatRecordSize(wfx);
    const bool fact = NeedsFact(wfx);
    // Everything the RIFF size counts besides the data and its pad byte.
    const uint64_t extra = chunks ? chunks->before.size() + chunks->after.size() : 0;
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
        if (out.Write(head, sizeof head) != int32_t(sizeof head))
            return false;
        riff.ckid = kFourCCRf64;
        riff.cksize = UINT32_MAX;
        riff.dwDataOffset = 8;
        riff.dwFlags = kChunkDirty;
    } else if (out.CreateChunk(riff, kCreateRiff) != 0) {
        return false;
    }
    sub.ckid = kFourCCFmt;
    sub.cksize = fmtSize;
    if (out.CreateChunk(sub, 0) != 0)
        return false;
    uint8_t rec[40];
    BuildFormatRecord(wfx, rec);
    if (out.Write(rec, int32_t(fmtSize)) != int32_t(fmtSize))
        return false;
    if (out.Ascend(sub) != 0)
        return false;
    if (!WriteBytes(out, chunks ? &chunks->before : nullptr))
        return false;
    if (fact) {
        // The count is filled in when the output is finished.
        uint8_t chunk[12] = {};
        PutLE32(chunk, kFourCCFact);
        PutLE32(chunk + 4, 4);
        if (out.Write(chunk, 12) != 12)
            return false;
    }
    // The data chunk's size field says what the previous chunk's did until
    // it is left; RF64 says 0xFFFFFFFF for good.
    sub.ckid = kFourCCData;
    if (rf64)
        sub.cksize = UINT32_MAX;
    return out.CreateChunk(sub, 0) == 0;
}

bool FinishWaveOutput(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                      const OutputChunks* chunks)
{
    if (out.Tell() < sub.dwDataOffset)
        return false;
    const uint64_t data = out.Tell() - sub.dwDataOffset;
    const uint64_t frames = wfx.nBlockAlign ? data / wfx.nBlockAlign : 0;
    const std::vector<uint8_t>* after = chunks ? &chunks->after : nullptr;
    if (riff.ckid == kFourCCRf64) {
        if (data & 1) {
            uint8_t pad = 0;
            if (out.Write(&pad, 1) != 1)
                return false;
        }
        if (!WriteBytes(out, after))
            return false;
        uint8_t sizes[24];
        const uint64_t values[3] = {out.Tell() - 8, data, frames};
        for (int i = 0; i < 3; ++i) {
            PutLE32(sizes + 8 * i, uint32_t(values[i]));
            PutLE32(sizes + 8 * i + 4, uint32_t(values[i] >> 32));
        }
        if (out.Patch(kDs64Offset, sizes, sizeof sizes) != 0)
            return false;
        sub.dwFlags &= ~kChunkDirty;
        riff.dwFlags &= ~kChunkDirty;
    } else if (out.Ascend(sub) != 0 || !WriteBytes(out, after) || out.Ascend(riff) != 0) {
        return false;
    }
    if (NeedsFact(wfx)) {
        uint8_t count[4];
        PutLE32(count, frames > UINT32_MAX ? UINT32_MAX : uint32_t(frames));
        // "fact" lies right before the data chunk's header.
        if (out.Patch(sub.dwDataOffset - 12, count, 4) != 0)
            return false;
    }
    return true;
}

int CWaveFile::CreateOutput(const std::string& path, CRiffFile::CreateMode mode,
                            uint64_t expectedData, unsigned permissions)
{
    std::unique_ptr<CRiffFile> f = CRiffFile::Create(path, mode, permissions);
    if (!f) {
        m_hmmio.reset();
        return 0;
    }
    if (!WriteWaveHeader(*f, m_wfx, m_ckRiff, m_ckSub, expectedData, &m_chunks))
        return m_hmmio.reset(), 0;
    m_hmmio = std::move(f);
    return 1;
}

int32_t CWaveFile::WriteData(const uint8_t* buffer, int32_t n)
{
    m_dwDataSize += uint64_t(n);
    if (!m_hmmio)
        return -1;
    return m_hmmio->Write(buffer, n);
}

int CWaveFile::FinishOutput()
{
    if (!m_hmmio)
        return 0;
    bool ok = FinishWaveOutput(*m_hmmio, m_wfx, m_ckRiff, m_ckSub, &m_chunks);
    ok = m_hmmio->Close() == 0 && ok;
    m_hmmio.reset();
    return ok ? 1 : 0;
}

void CWaveFile::SetSkipIn(uint64_t pos)
{
    if (pos > m_dwDataSize)
        pos = m_dwDataSize;
    uint64_t align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 1;
    const uint64_t in = m_dwSkipIn, out = m_dwSkipOut;
    m_dwSkipIn = pos / align * align;
    if (m_dwSkipIn > m_dwDataSize - m_dwSkipOut)
        m_dwSkipOut = m_dwDataSize - m_dwSkipIn;
    if (m_dwSkipIn != in || m_dwSkipOut != out)
        m_loudness.valid = false;
}

void CWaveFile::SetSkipOutAt(uint64_t pos)
{
    if (pos > m_dwDataSize)
        pos = m_dwDataSize;
    uint64_t align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 1;
    const uint64_t in = m_dwSkipIn, out = m_dwSkipOut;
    m_dwSkipOut = (m_dwDataSize - pos) / align * align;
    if (m_dwSkipIn > m_dwDataSize - m_dwSkipOut)
        m_dwSkipIn = m_dwDataSize - m_dwSkipOut;
    if (m_dwSkipIn != in || m_dwSkipOut != out)
        m_loudness.valid = false;
}

} // namespace kadrune
