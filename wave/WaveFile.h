// SPDX-License-Identifier: MIT
// The clip: one WAV file with its format and the edits pending for it. Also
// the writer of a job's output file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Progress.h"
#include "platform/Result.h"
#include "platform/RiffFile.h"
#include "platform/WaveFormat.h"
#include "platform/WaveOut.h"
#include "wave/LoudnessInfo.h"
#include "wave/ZoomDrawing.h"

namespace kadrune {

constexpr uint32_t kBlockSize = 16384;     // play and write blocks
constexpr uint32_t kPeakBlockSize = 4096;  // peak scan blocks (one progress step each)
constexpr uint32_t kPeakReadSize = 1u << 20; // the peak scan's reads
constexpr int kPlayBuffers = 8;

// Whole chunks (headers and pad bytes included) an output carries besides
// its format and samples: those before the data chunk and those after it.
struct OutputChunks {
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    // Chunks too big to hold, copied from their file into before or after
    // at byte `at` of it.
    struct Copy {
        size_t at = 0;
        std::string file;
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    std::vector<Copy> copiedBefore, copiedAfter;
};

class CWaveFile {
public:
    CWaveFile();
    virtual ~CWaveFile();

    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // File access. Flags: 1 success, 0 failure. A failing OpenData leaves
    // its reason in m_lastError.
    int OpenData(const std::string& path);
    // How the last OpenData (also through SetFile, Play or a job) ended, with
    // the reason of a refusal.
    const Result& LastOpen() const { return m_lastError; }
    void CloseFile();
    int SetFile(const std::string& path);

    // Player.
    int Play();
    int IsPlaying() const;
    void Stop();
    void OnWomDone(WaveHeader* hdr);
    // Runs on the UI thread, from the event loop, when a playback ends by
    // itself: the region has played out and the last queued buffer came back.
    // Never after Stop.
    std::function<void()> m_onPlayedOut;

    // Scales the region's bytes from `position` by the level and the fades.
    void ApplyEnvelope(uint64_t position, int32_t length, uint8_t* block) const;

    // Peak scan; -1 when the file cannot be opened or progress cannot be
    // shown, or when a step asks to stop (the peak stays unmeasured).
    // Integer samples peak in sample units; float ones in units of 2^-31 of
    // full scale, rounded up (see m_nPeak).
    int64_t ScanPeak(IProgress& progress);
    void Normalize(IProgress& progress);

    // Output writing.
    // expectedData: the bytes the caller means to write; past what a RIFF
    // size can say, the file is written as RF64.
    int CreateOutput(const std::string& path,
                     CRiffFile::CreateMode mode = CRiffFile::CreateMode::Truncate,
                     uint64_t expectedData = 0, unsigned permissions = 0666);
    // 1 when every byte reached the file, 0 when a write or the flush failed.
    int FinishOutput();
    int32_t ReadProcessed(uint8_t* buffer, uint32_t n);
    int32_t WriteData(const uint8_t* buffer, int32_t n);

    // One second of waveform around a byte position as drawing steps; the
    // result is the position's offset in the drawn window, 0 when nothing
    // could be drawn. rect's left and right are left at the marker column.
    int32_t DrawZoom(ZoomDrawing& out, ZoomRect& rect, uint64_t position);

    void SetSkipIn(uint64_t pos);
    void SetSkipOutAt(uint64_t pos);

    // Length of the trimmed region in bytes.
    uint64_t RegionLength() const { return m_dwDataSize - m_dwSkipIn - m_dwSkipOut; }
    bool HasEdits() const
    {
        return m_nLevel != 1000 || m_nFeedIn != 0 || m_nFeedOut != 0 || m_dwSkipIn != 0 ||
               m_dwSkipOut != 0;
    }

    std::unique_ptr<CRiffFile> m_hmmio;
    std::string m_strPath;
    std::unique_ptr<IWaveOut> m_hWaveOut;
    ChunkInfo m_ckRiff;
    ChunkInfo m_ckSub;
    WaveFormat m_wfx;
    // Positions and sizes are 64-bit: an RF64 data chunk passes 4 GiB.
    uint64_t m_dwDataSize;
    uint64_t m_dwDone;
    int m_bStop;
    // -1 until measured. Float clips keep their peak as a fixed-point
    // magnitude with full scale at 2^31, so normalization is the same
    // integer formula for every format.
    int64_t m_nPeak;
    int32_t m_nLevel;
    int32_t m_nFeedIn;
    int32_t m_nFeedOut;
    uint64_t m_dwSkipIn;
    uint64_t m_dwSkipOut;
    // Fades ramp frame by frame instead of stepping once per block. A choice
    // of the program, not an edit of the file: a save leaves it set.
    bool m_bSmoothFades;
    // The last loudness scan of the trimmed region; dropped when a trim moves.
    LoudnessInfo m_loudness;
    // Output only: the metadata written around the data chunk.
    OutputChunks m_chunks;
    WaveHeader m_whdr[kPlayBuffers];
    // The playback buffers exist only while the device is open, so an idle
    // clip stays small.
    std::unique_ptr<uint8_t[]> m_buffer;
    // Receives the device's completions while playing; stands in for the
    // hidden callback window.
    std::unique_ptr<CMailbox<WaveHeader*>> m_pMailbox;
    // Why the last OpenData or Play failed (Status::NotWave with the reason
    // a file was refused, Status::DeviceFailed with the device's reason).
    Result m_lastError;

private:
    void ReleaseDevice();
    int RefuseOpen(Result why);
    // Reads n bytes of the region into hdr's buffer, processed and in the
    // device's format; the bytes read from the file, 0 or less at the end.
    int32_t FillBuffer(WaveHeader& hdr, uint32_t n);
};

// Writes the RIFF header, the "fmt " chunk (16 bytes, or the 18 or 40 of the
// source), a "fact" chunk for formats that need one, and an open "data"
// chunk. When expectedData would not fit a RIFF size, the header is RF64
// with a "ds64" chunk.
// chunks: written between "fmt " and "fact"/"data", and after the data.
bool WriteWaveHeader(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                     uint64_t expectedData = 0, const OutputChunks* chunks = nullptr);
// Closes what WriteWaveHeader opened at the current position: the data
// chunk's size and pad byte, the RIFF size, the "fact" count and the "ds64"
// sizes. false on a write error or a size the header cannot say.
bool FinishWaveOutput(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                      const OutputChunks* chunks = nullptr);

// The largest sample magnitude of the whole frames in bytes, in the units of
// m_nPeak: sample units for integers, 2^-31 of full scale for float.
int64_t PeakOfBlock(const WaveFormat& wfx, const uint8_t* block, uint32_t bytes);

// A header that the clip's validation accepts but that would divide by zero
// or read past a frame somewhere later.
bool IsUsableFormat(const WaveFormat& wfx);

} // namespace kadrune
