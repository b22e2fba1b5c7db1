// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/ChunkWalker.h"
#include "platform/LittleEndian.h"
#include "wave/Player.h"
#include "wave/Convert.h"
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

namespace {

int64_t Nanoseconds(const struct timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool SameFormat(const WaveFormat& a, const WaveFormat& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample && a.wValidBitsPerSample == b.wValidBitsPerSample &&
           a.dwChannelMask == b.dwChannelMask &&
           std::memcmp(a.SubFormat, b.SubFormat, sizeof a.SubFormat) == 0;
}

} // namespace

void TakeFileFacts(ClipIdentity& id, const struct stat& st)
{
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.fileSize = uint64_t(st.st_size);
    id.mtimeNs = Nanoseconds(st.st_mtim);
}

Result OpenWave(const std::string& path, std::unique_ptr<CRiffFile>& file, ClipIdentity& id)
{
    file.reset();
    std::unique_ptr<CRiffFile> f = CRiffFile::OpenRead(path);
    if (!f) {
        const int err = errno;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return Result::Fail(Status::OpenFailed, Fault::NotRegular);
        return err ? Result::Errno(Status::OpenFailed, err, Op::Open)
                   : Result::Fail(Status::OpenFailed, "cannot be opened");
    }
    // The one chunk walk of the project: sizes checked, forward only; the
    // handle keeps it for the chunks a job copies.
    auto walk = std::make_shared<RiffLayout>();
    const RiffLayout& layout = *walk;
    if (Result r = WalkRiff(f->Fd(), *walk, f->Opened()); !r)
        return r;
    f->KeepWalk(walk);
    const long fmt = layout.Find(kFourCCFmt);
    if (fmt < 0)
        return Result::Fail(Status::NotWave, "no \"fmt \" chunk");
    const WalkedChunk& fc = layout.chunks[size_t(fmt)];
    uint8_t rec[40];
    const uint32_t want = uint32_t(std::min<uint64_t>(fc.size, sizeof rec));
    if (!ReadExact(f->Fd(), rec, want, fc.offset + 8))
        return Result::Fail(Status::NotWave, "the \"fmt \" chunk cannot be read");
    WaveFormat wfx;
    if (Result r = ParseFormat(rec, want, wfx); !r)
        return r;
    const long data = layout.Find(kFourCCData, size_t(fmt) + 1);
    if (data < 0)
        return Result::Fail(Status::NotWave, "no \"data\" chunk after the \"fmt \" chunk");
    const WalkedChunk& dc = layout.chunks[size_t(data)];
    uint64_t dataSize = dc.size;
    if (dataSize == 0)
        return Result::Fail(Status::NotWave, "the \"data\" chunk is empty");
    // Only whole frames are samples; a part frame at the end is dropped.
    dataSize -= wfx.nBlockAlign ? dataSize % wfx.nBlockAlign : 0;
    if (dataSize == 0)
        return Result::Fail(Status::NotWave, "the \"data\" chunk holds no whole frame");
    ChunkInfo riff;
    riff.ckid = layout.form;
    riff.cksize = layout.formSize;
    riff.fccType = kFourCCWave;
    riff.dwDataOffset = layout.formOffset + 8;
    ChunkInfo sub;
    sub.ckid = kFourCCData;
    sub.cksize = dc.sizeField;
    sub.dwDataOffset = dc.offset + 8;
    f->Rewind();
    if (Result r = f->Seek(int64_t(sub.dwDataOffset)); !r)
        return r;
    // The identity is the file as opened: a write during the walk then
    // shows as a change later, never the other way round.
    id.path = path;
    TakeFileFacts(id, *f->Opened());
    id.wfx = wfx;
    id.riff = riff;
    id.data = sub;
    id.dataSize = dataSize;
    id.dataMissing = 0;
    if (dc.cut) {
        const uint64_t size = uint64_t(f->Opened()->st_size);
        uint64_t there = size > sub.dwDataOffset ? size - sub.dwDataOffset : 0;
        there -= wfx.nBlockAlign ? there % wfx.nBlockAlign : 0;
        if (there < dataSize)
            id.dataMissing = dataSize - there;
    }
    file = std::move(f);
    return Result::Success();
}

Result OpenListed(const ClipIdentity& listed, std::unique_ptr<CRiffFile>& file)
{
    ClipIdentity now;
    Result r = OpenWave(listed.path, file, now);
    bool changed = false;
    if (listed.Listed())
        changed = r ? now.device != listed.device || now.inode != listed.inode ||
                          now.fileSize != listed.fileSize || now.mtimeNs != listed.mtimeNs ||
                          now.data.dwDataOffset != listed.data.dwDataOffset ||
                          now.dataSize != listed.dataSize || !SameFormat(now.wfx, listed.wfx)
                    : r.status == Status::NotWave;
    else if (r && listed.dataSize != 0)
        // A described clip's trims count in its format and size only.
        changed = now.dataSize != listed.dataSize || now.wfx.nBlockAlign != listed.wfx.nBlockAlign ||
                  now.wfx.wBitsPerSample != listed.wfx.wBitsPerSample ||
                  now.wfx.wFormatTag != listed.wfx.wFormatTag;
    if (changed) {
        file.reset();
        return Result::Fail(Status::Changed, Fault::ListedChanged, listed.path);
    }
    return r;
}

Result CRegionReader::Open(const ClipSnapshot& snapshot)
{
    m_snapshot = snapshot;
    m_done = 0;
    if (Result r = OpenListed(snapshot.id, m_file); !r)
        return r;
    if (snapshot.edits.skipIn > 0)
        if (Result r = m_file->Seek(int64_t(snapshot.edits.skipIn)); !r) {
            m_file.reset();
            return r;
        }
    return Result::Success();
}

int32_t CRegionReader::Read(uint8_t* buffer, uint32_t n)
{
    if (!m_file) {
        errno = EBADF;
        return -1;
    }
    const uint64_t region = RegionLength();
    const uint64_t remaining = m_done < region ? region - m_done : 0;
    if (remaining < n)
        n = uint32_t(remaining);
    if (n > uint32_t(INT32_MAX))
        n = kBlockSize;
    int32_t r = n ? m_file->Read(buffer, int32_t(n)) : 0;
    // A file that ends inside a frame gives whole frames only.
    const uint16_t align = m_snapshot.id.wfx.nBlockAlign;
    if (r > 0 && align)
        r -= r % align;
    // A shortfall counts as the block read: a data chunk that ends early on
    // disk only shortens its last block, and later blocks keep their place.
    m_done += n;
    return r;
}

int32_t CRegionReader::ReadProcessed(uint8_t* buffer, uint32_t n)
{
    const uint64_t at = m_done;
    const int32_t r = Read(buffer, n);
    if (r > 0)
        ApplyEnvelope(m_snapshot.id.wfx, m_snapshot.edits, RegionLength(), at, r, buffer);
    return r;
}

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

CWaveFile::CWaveFile() = default;

CWaveFile::~CWaveFile()
{
    // Releases the device, the buffers, the file and the mailbox; nothing
    // still queued for the mailbox is handled afterwards.
    Stop();
}

Result CWaveFile::SetFile(const std::string& path)
{
    std::unique_ptr<CRiffFile> file;
    ClipIdentity id;
    m_lastError = OpenWave(path, file, id);
    if (!m_lastError) {
        // A clip that never listed a file still names the one asked for.
        if (!m_id.Listed())
            m_id.path = path;
        return m_lastError;
    }
    Stop();
    m_id = std::move(id);
    m_edits = ClipEdits{m_edits.level, m_edits.feedIn, m_edits.feedOut, 0, 0, m_edits.smoothFades};
    m_nPeak = -1;
    EditsChanged(kLevel | kFades | kTrims);
    return m_lastError;
}

void CWaveFile::Saved(const ClipIdentity& now)
{
    m_id = now;
    m_edits = ClipEdits{1000, 0, 0, 0, 0, m_edits.smoothFades};
    // The measured region is now the whole, rewritten file.
    EditsChanged(kLevel | kFades | kTrims);
}

void CWaveFile::Describe(const WaveFormat& wfx, uint64_t dataSize, const std::string& path)
{
    Stop();
    m_id = ClipIdentity{};
    m_id.path = path;
    m_id.wfx = wfx;
    m_id.dataSize = dataSize;
    m_edits = ClipEdits{m_edits.level, m_edits.feedIn, m_edits.feedOut, 0, 0, m_edits.smoothFades};
    m_nPeak = -1;
    EditsChanged(kLevel | kFades | kTrims);
}

void CWaveFile::EditsChanged(unsigned what)
{
    // The peak is measured once for the clip's life, as Normalize always had
    // it; the loudness scan is of the region.
    if (what & kTrims)
        m_loudness = LoudnessInfo{};
    // The limiter's peaks are of the region as written with its fades.
    if (what & (kTrims | kFades))
        m_edits.limiter.reset();
    // What Loudness Normalize expected holds for its level and region only.
    if (what & (kLevel | kTrims))
        m_note = LoudnessNote{};
}

bool CWaveFile::SetLevel(int32_t level)
{
    if (level < 0)
        return false;
    if (level != m_edits.level) {
        m_edits.level = level;
        EditsChanged(kLevel);
    }
    return true;
}

bool CWaveFile::SetFeedIn(int32_t seconds)
{
    if (seconds < 0)
        return false;
    if (seconds != m_edits.feedIn) {
        m_edits.feedIn = seconds;
        EditsChanged(kFades);
    }
    return true;
}

bool CWaveFile::SetFeedOut(int32_t seconds)
{
    if (seconds < 0)
        return false;
    if (seconds != m_edits.feedOut) {
        m_edits.feedOut = seconds;
        EditsChanged(kFades);
    }
    return true;
}

void CWaveFile::SetLevelWithNote(int32_t level, const LoudnessNote& note)
{
    if (SetLevel(level))
        m_note = note;
}

bool CWaveFile::SetTarget(const TargetFormat& target, std::string* why)
{
    if (Result r = CheckConversion(m_id.wfx, target); !r) {
        if (why)
            *why = r.reason;
        return false;
    }
    TargetFormat t = target;
    const SampleLayout l = LayoutOf(m_id.wfx);
    if (t.rate == m_id.wfx.nSamplesPerSec)
        t.rate = 0;
    if (t.channels == m_id.wfx.nChannels)
        t.channels = 0;
    if (t.coding != TargetCoding::Keep && CodingOfLayout(l) == t.coding)
        t.coding = TargetCoding::Keep;
    if (!(t == m_edits.target)) {
        m_edits.target = t;
        EditsChanged(kTarget);
    }
    return true;
}

WaveFormat CWaveFile::OutputFormat() const
{
    return ConvertedFormat(m_id.wfx, m_edits.target);
}

bool CWaveFile::Restore(const ClipState& state)
{
    if (!SetEdits(state.edits))
        return false;
    m_nPeak = state.peak;
    m_loudness = state.loudness;
    m_note = state.note;
    return true;
}

bool CWaveFile::SetEdits(const ClipEdits& e)
{
    const uint64_t align = m_id.wfx.nBlockAlign ? m_id.wfx.nBlockAlign : 1;
    if (e.level < 0 || e.feedIn < 0 || e.feedOut < 0 || e.skipIn % align || e.skipOut % align ||
        e.skipIn > m_id.dataSize || e.skipOut > m_id.dataSize - e.skipIn ||
        (e.target.Any() && !CheckConversion(m_id.wfx, e.target)))
        return false;
    unsigned what = 0;
    if (e.level != m_edits.level)
        what |= kLevel;
    if (e.feedIn != m_edits.feedIn || e.feedOut != m_edits.feedOut)
        what |= kFades;
    if (e.skipIn != m_edits.skipIn || e.skipOut != m_edits.skipOut)
        what |= kTrims;
    if (!(e.target == m_edits.target))
        what |= kTarget;
    m_edits = e;
    EditsChanged(what);
    m_edits.limiter = e.limiter; // all at once: the plan given goes with its region
    return true;
}

void CWaveFile::SetSkipIn(uint64_t pos)
{
    if (pos > m_id.dataSize)
        pos = m_id.dataSize;
    const uint64_t align = m_id.wfx.nBlockAlign ? m_id.wfx.nBlockAlign : 1;
    const uint64_t in = m_edits.skipIn, out = m_edits.skipOut;
    m_edits.skipIn = pos / align * align;
    if (m_edits.skipIn > m_id.dataSize - m_edits.skipOut)
        m_edits.skipOut = m_id.dataSize - m_edits.skipIn;
    if (m_edits.skipIn != in || m_edits.skipOut != out)
        EditsChanged(kTrims);
}

void CWaveFile::SetSkipOutAt(uint64_t pos)
{
    if (pos > m_id.dataSize)
        pos = m_id.dataSize;
    const uint64_t align = m_id.wfx.nBlockAlign ? m_id.wfx.nBlockAlign : 1;
    const uint64_t in = m_edits.skipIn, out = m_edits.skipOut;
    m_edits.skipOut = (m_id.dataSize - pos) / align * align;
    if (m_edits.skipIn > m_id.dataSize - m_edits.skipOut)
        m_edits.skipIn = m_id.dataSize - m_edits.skipOut;
    if (m_edits.skipIn != in || m_edits.skipOut != out)
        EditsChanged(kTrims);
}

} // namespace kadrune
