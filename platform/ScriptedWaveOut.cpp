// SPDX-License-Identifier: MIT
#include "ScriptedWaveOut.h"

namespace kadrune {

CScriptedWaveOut::CScriptedWaveOut(CScriptedWaveOutDriver& driver, const WaveFormat& format,
                                   WaveDoneCallback done)
    : m_driver(driver), m_format(format), m_done(std::move(done))
{
}

CScriptedWaveOut::~CScriptedWaveOut()
{
    if (!m_queue.empty() || !m_prepared.empty())
        ++m_driver.misuses;
    ++m_driver.closes;
    if (m_driver.m_device == this)
        m_driver.m_device = nullptr;
}

Result CScriptedWaveOut::Prepare(WaveHeader* hdr)
{
    int index = m_driver.prepareCalls++;
    if (!hdr || !hdr->lpData) {
        ++m_driver.misuses;
        return BufferRefused();
    }
    if (m_driver.refusePrepare || index == m_driver.failPrepareAt)
        return BufferRefused();
    hdr->dwFlags |= kWhdrPrepared;
    m_prepared.insert(hdr);
    return Result::Success();
}

Result CScriptedWaveOut::Unprepare(WaveHeader* hdr)
{
    if (!hdr || !m_prepared.count(hdr) || (hdr->dwFlags & kWhdrInQueue)) {
        ++m_driver.misuses;
        return BufferRefused();
    }
    hdr->dwFlags &= ~kWhdrPrepared;
    m_prepared.erase(hdr);
    return Result::Success();
}

Result CScriptedWaveOut::Write(WaveHeader* hdr)
{
    int index = m_driver.writeCalls++;
    if (!hdr || !m_prepared.count(hdr) || (hdr->dwFlags & kWhdrInQueue)) {
        ++m_driver.misuses;
        return BufferRefused();
    }
    if (m_driver.refuseWrite || index == m_driver.failWriteAt)
        return BufferRefused();
    hdr->dwFlags = (hdr->dwFlags & ~kWhdrDone) | kWhdrInQueue;
    m_queue.push_back(hdr);
    m_driver.writes.emplace_back(hdr->lpData, hdr->lpData + hdr->dwBufferLength);
    m_driver.writeHeaders.push_back(hdr);
    return Result::Success();
}

void CScriptedWaveOut::Reset()
{
    ++m_driver.resets;
    FinishAll();
}

bool CScriptedWaveOut::FinishNext()
{
    if (m_queue.empty())
        return false;
    WaveHeader* hdr = m_queue.front();
    m_queue.pop_front();
    hdr->dwFlags = (hdr->dwFlags & ~kWhdrInQueue) | kWhdrDone;
    ++m_driver.completions;
    m_done(hdr);
    return true;
}

size_t CScriptedWaveOut::FinishAll()
{
    size_t n = m_queue.size();
    for (size_t i = 0; i < n; ++i)
        FinishNext();
    return n;
}

std::unique_ptr<IWaveOut> CScriptedWaveOutDriver::Open(const WaveFormat& format,
                                                       WaveDoneCallback done)
{
    if (refuseOpen || (checkFormat && !IsPlayableFormat(format)) || !done) {
        ++openRefusals;
        return nullptr;
    }
    ++opens;
    auto dev = std::make_unique<CScriptedWaveOut>(*this, format, std::move(done));
    m_device = dev.get();
    return dev;
}

bool CScriptedWaveOutDriver::FinishNext()
{
    return m_device && m_device->FinishNext();
}

size_t CScriptedWaveOutDriver::FinishAll()
{
    return m_device ? m_device->FinishAll() : 0;
}

size_t CScriptedWaveOutDriver::PlayAll(CQueueLoop& loop)
{
    size_t n = 0;
    loop.Drain();
    while (FinishNext()) {
        ++n;
        loop.Drain();
    }
    return n;
}

void CScriptedWaveOutDriver::Clear()
{
    opens = openRefusals = closes = prepareCalls = writeCalls = resets = completions = misuses = 0;
    writes.clear();
    writeHeaders.clear();
}

std::vector<uint8_t> CScriptedWaveOutDriver::WrittenBytes() const
{
    std::vector<uint8_t> all;
    for (const auto& w : writes)
        all.insert(all.end(), w.begin(), w.end());
    return all;
}

} // namespace kadrune
