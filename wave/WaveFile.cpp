// SPDX-License-Identifier: MIT
#include "WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

void TakeFileFacts(ClipIdentity& id, const os::FileStat& st)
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
        os::FileStat st;
        if (os::Stat(path, st) == 0 && !os::IsRegular(st))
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
    m_edits = ClipEdits{m_edits.level, m_edits.feedIn, m_edits.feedOut, 0, 0, m_edits.smoothFades, {}, nullptr};
    m_nPeak = -1;
    EditsChanged(kLevel | kFades | kTrims);
    return m_lastError;
}

void CWaveFile::Saved(const ClipIdentity& now)
{
    m_id = now;
    m_edits = ClipEdits{1000, 0, 0, 0, 0, m_edits.smoothFades, {}, nullptr};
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
    m_edits = ClipEdits{m_edits.level, m_edits.feedIn, m_edits.feedOut, 0, 0, m_edits.smoothFades, {}, nullptr};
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
            *why = r.Reason();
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
