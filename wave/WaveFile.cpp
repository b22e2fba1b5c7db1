#include "WaveFile.h"

#include <cstring>

namespace kadrune {

namespace {

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

bool IsUsableFormat(const WaveFormat& wfx)
{
    if (wfx.nChannels == 0 || wfx.nSamplesPerSec == 0 || wfx.nAvgBytesPerSec == 0 ||
        wfx.nBlockAlign == 0 || wfx.wBitsPerSample < 8)
        return false;
    uint32_t bytesPerSample = (uint32_t(wfx.wBitsPerSample) + 7) / 8;
    return uint32_t(wfx.nBlockAlign) >= uint32_t(wfx.nChannels) * bytesPerSample;
}

CWaveFile::CWaveFile(void* pOwner)
    : m_pParent(pOwner),
      m_dwDataSize(0),
      m_dwDone(0),
      m_bStop(1),
      m_nPeak(-1),
      m_nLevel(1000),
      m_nFeedIn(0),
      m_nFeedOut(0),
      m_dwSkipIn(0),
      m_dwSkipOut(0)
{
    for (WaveHeader& h : m_whdr)
        h.lpData = nullptr;
}

CWaveFile::~CWaveFile()
{
    // Releases the device, the buffers, the file and the mailbox; nothing
    // still queued for the mailbox is handled afterwards.
    Stop();
    CloseFile();
}

int CWaveFile::OpenData(const std::string& path)
{
    std::unique_ptr<CRiffFile> f = CRiffFile::OpenRead(path);
    if (!f) {
        m_hmmio.reset();
        return 0;
    }
    ChunkInfo riff;
    riff.fccType = kFourCCWave;
    if (f->Descend(riff, nullptr, kFindRiff) != 0)
        return m_hmmio.reset(), 0;
    ChunkInfo sub;
    sub.ckid = kFourCCFmt;
    if (f->Descend(sub, &riff, kFindChunk) != 0)
        return m_hmmio.reset(), 0;
    // A shorter "fmt " chunk would leave fields without a value.
    if (sub.cksize < 16)
        return m_hmmio.reset(), 0;
    uint8_t rec[16];
    if (f->Read(rec, 16) != 16)
        return m_hmmio.reset(), 0;
    WaveFormat wfx;
    wfx.wFormatTag = Get16(rec);
    wfx.nChannels = Get16(rec + 2);
    wfx.nSamplesPerSec = Get32(rec + 4);
    wfx.nAvgBytesPerSec = Get32(rec + 8);
    wfx.nBlockAlign = Get16(rec + 12);
    wfx.wBitsPerSample = Get16(rec + 14);
    wfx.cbSize = 0;
    if (wfx.wFormatTag != kWaveFormatPcm || !IsUsableFormat(wfx))
        return m_hmmio.reset(), 0;
    f->Ascend(sub);
    sub = ChunkInfo{};
    sub.ckid = kFourCCData;
    if (f->Descend(sub, &riff, kFindChunk) != 0 || sub.cksize == 0)
        return m_hmmio.reset(), 0;
    m_wfx = wfx;
    m_dwDataSize = sub.cksize;
    m_dwDone = 0;
    m_ckRiff = riff;
    m_ckSub = sub;
    m_hmmio = std::move(f);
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
    uint32_t region = RegionLength();
    // The trims may have shrunk under a reader; then nothing is left.
    uint32_t remaining = m_dwDone < region ? region - m_dwDone : 0;
    if (remaining < n)
        n = remaining;
    if (n > uint32_t(INT32_MAX))
        n = kBlockSize;
    int32_t r = n ? m_hmmio->Read(buffer, int32_t(n)) : 0;
    if (r > 0)
        ApplyEnvelope(m_dwDone, r, buffer);
    m_dwDone += n;
    return r;
}

int CWaveFile::CreateOutput(const std::string& path, CRiffFile::CreateMode mode)
{
    std::unique_ptr<CRiffFile> f = CRiffFile::Create(path, mode);
    if (!f) {
        m_hmmio.reset();
        return 0;
    }
    m_ckRiff = ChunkInfo{};
    m_ckSub = ChunkInfo{};
    m_ckRiff.fccType = kFourCCWave;
    if (f->CreateChunk(m_ckRiff, kCreateRiff) != 0)
        return m_hmmio.reset(), 0;
    m_ckSub.ckid = kFourCCFmt;
    m_ckSub.cksize = 16;
    if (f->CreateChunk(m_ckSub, 0) != 0)
        return m_hmmio.reset(), 0;
    uint8_t rec[16];
    Put16(rec, m_wfx.wFormatTag);
    Put16(rec + 2, m_wfx.nChannels);
    Put32(rec + 4, m_wfx.nSamplesPerSec);
    Put32(rec + 8, m_wfx.nAvgBytesPerSec);
    Put16(rec + 12, m_wfx.nBlockAlign);
    Put16(rec + 14, m_wfx.wBitsPerSample);
    if (f->Write(rec, 16) != 16)
        return m_hmmio.reset(), 0;
    if (f->Ascend(m_ckSub) != 0)
        return m_hmmio.reset(), 0;
    m_ckSub.ckid = kFourCCData;
    if (f->CreateChunk(m_ckSub, 0) != 0)
        return m_hmmio.reset(), 0;
    m_hmmio = std::move(f);
    return 1;
}

int32_t CWaveFile::WriteData(const uint8_t* buffer, int32_t n)
{
    m_dwDataSize += uint32_t(n);
    if (!m_hmmio)
        return -1;
    return m_hmmio->Write(buffer, n);
}

int CWaveFile::FinishOutput()
{
    if (!m_hmmio)
        return 0;
    bool ok = m_hmmio->Ascend(m_ckSub) == 0;
    ok = m_hmmio->Ascend(m_ckRiff) == 0 && ok;
    // On disk before anyone renames it into place.
    ok = m_hmmio->Sync() == 0 && ok;
    ok = m_hmmio->Close() == 0 && ok;
    m_hmmio.reset();
    return ok ? 1 : 0;
}

void CWaveFile::SetSkipIn(uint32_t pos)
{
    if (pos > m_dwDataSize)
        pos = m_dwDataSize;
    uint32_t align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 1;
    m_dwSkipIn = pos / align * align;
    if (m_dwSkipIn > m_dwDataSize - m_dwSkipOut)
        m_dwSkipOut = m_dwDataSize - m_dwSkipIn;
}

void CWaveFile::SetSkipOutAt(uint32_t pos)
{
    if (pos > m_dwDataSize)
        pos = m_dwDataSize;
    uint32_t align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 1;
    m_dwSkipOut = (m_dwDataSize - pos) / align * align;
    if (m_dwSkipIn > m_dwDataSize - m_dwSkipOut)
        m_dwSkipIn = m_dwDataSize - m_dwSkipOut;
}

} // namespace kadrune
