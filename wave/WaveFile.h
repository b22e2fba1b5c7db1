// SPDX-License-Identifier: MIT
// The clip (one listed WAV file and its pending edits), the snapshot that a
// player or a job takes of it, and the reader and writer they use.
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
#include "wave/Limiter.h"
#include "wave/LoudnessInfo.h"
#include "wave/TargetFormat.h"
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

// What a file was when it was listed: a job or a playback reads it only while
// it still is that file, so edits made for one file never reach another.
struct ClipIdentity {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t fileSize = 0;
    int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
    WaveFormat wfx;
    ChunkInfo riff;      // the RIFF (or RF64) form
    ChunkInfo data;      // the data chunk: its offset in the file
    uint64_t dataSize = 0;
    // Of dataSize, the bytes the file did not hold when it was opened, as it
    // ends before its data chunk does (a truncated file); whole frames.
    uint64_t dataMissing = 0;
    bool Listed() const { return data.dwDataOffset != 0; }
};

// The pending edits of a clip. Trims are bytes of whole frames, fades whole
// seconds, the level thousandths.
struct ClipEdits {
    int32_t level = 1000;
    int32_t feedIn = 0;
    int32_t feedOut = 0;
    uint64_t skipIn = 0;
    uint64_t skipOut = 0;
    // Fades ramp frame by frame instead of stepping once per block. A choice
    // of the program, not an edit of the file.
    bool smoothFades = false;
    // The delivery format, each field only where it differs from the
    // source's (CWaveFile::SetTarget); the dither alone changes nothing.
    TargetFormat target = {};
    // The true-peak limiter of a loudness target (wave/Limiter.h); none by default.
    std::shared_ptr<const LimiterPlan> limiter;
    bool HasEdits() const
    {
        return level != 1000 || feedIn != 0 || feedOut != 0 || skipIn != 0 || skipOut != 0 ||
               target.Any() || limiter != nullptr;
    }
};

// What a player or a job works on: the clip as it was when the work began.
struct ClipSnapshot {
    ClipIdentity id;
    ClipEdits edits;
    uint64_t RegionLength() const { return id.dataSize - edits.skipIn - edits.skipOut; }
};

// Scales the region's bytes from `position` by the level and the fades.
void ApplyEnvelope(const WaveFormat& wfx, const ClipEdits& edits, uint64_t regionLength,
                   uint64_t position, int32_t length, uint8_t* block);

// Takes the file system's part of an identity (device, inode, size, time).
void TakeFileFacts(ClipIdentity& id, const os::FileStat& st);

// Opens path as a WAV file and reads its identity; the file is left at the
// start of its data chunk. NotWave or OpenFailed with the reason.
Result OpenWave(const std::string& path, std::unique_ptr<CRiffFile>& file, ClipIdentity& id);

// Opens the file a snapshot was taken of; Changed when the file at its path is
// no longer the one listed (another file, other size, time, format or data
// chunk), so nothing is read from it.
Result OpenListed(const ClipIdentity& listed, std::unique_ptr<CRiffFile>& file);

// A snapshot's region read through a handle of its own: the peak scan, the
// loudness scan, the previews and the jobs read through one of these.
class CRegionReader {
public:
    // Opens and checks the file (OpenListed) and moves to the region's start.
    Result Open(const ClipSnapshot& snapshot);
    void Close() { m_file.reset(); }
    bool IsOpen() const { return m_file != nullptr; }
    // Raw bytes of the region from the current position, never past its end;
    // 0 at the end, negative on a read error.
    int32_t Read(uint8_t* buffer, uint32_t n);
    // The same, with the level and the fades applied.
    int32_t ReadProcessed(uint8_t* buffer, uint32_t n);
    // Bytes of the region read so far.
    uint64_t Done() const { return m_done; }
    uint64_t RegionLength() const { return m_snapshot.RegionLength(); }
    const ClipSnapshot& Snapshot() const { return m_snapshot; }
    int Fd() const { return m_file ? m_file->Fd() : -1; }
    // Raw access for a reader that seeks within the data chunk (previews).
    CRiffFile* File() { return m_file.get(); }

private:
    ClipSnapshot m_snapshot;
    std::unique_ptr<CRiffFile> m_file;
    uint64_t m_done = 0;
};

// A job's output file: the header, the processed samples and the metadata.
class CWaveWriter {
public:
    explicit CWaveWriter(const WaveFormat& wfx = {}) : m_wfx(wfx) {}
    // expectedData: the bytes the caller means to write; past what a RIFF
    // size can say, the file is written as RF64.
    // WriteFailed with errno's text when the file cannot be made or its
    // header written.
    Result CreateOutput(const std::string& path,
                        CRiffFile::CreateMode mode = CRiffFile::CreateMode::Truncate,
                        uint64_t expectedData = 0, unsigned permissions = 0666);
    // Takes a file already created (the atomic output's temporary file).
    Result Begin(std::unique_ptr<CRiffFile> file, uint64_t expectedData);
    // Bytes written, -1 on error (a count, as CRiffFile::Write).
    int32_t WriteData(const uint8_t* buffer, int32_t n);
    // Closes the header's chunks and the file; WriteFailed when a write, the
    // flush or the close failed.
    Result FinishOutput();
    // Closes the file as it is; the caller removes it.
    void Abandon() { m_file.reset(); }
    bool IsOpen() const { return m_file != nullptr; }
    CRiffFile* File() { return m_file.get(); }
    uint64_t DataSize() const { return m_dataSize; }
    // What a reader of the finished file at path would list, less what only
    // the file system knows (device, inode, size, time).
    ClipIdentity Identity(const std::string& path) const
    {
        ClipIdentity id;
        id.path = path;
        id.wfx = m_wfx;
        id.riff = m_ckRiff;
        id.data = m_ckSub;
        id.dataSize = m_dataSize;
        return id;
    }

    WaveFormat m_wfx;
    // The metadata written around the data chunk.
    OutputChunks m_chunks;

private:
    std::unique_ptr<CRiffFile> m_file;
    ChunkInfo m_ckRiff;
    ChunkInfo m_ckSub;
    uint64_t m_dataSize = 0;
};

class CPlayer;

// What Loudness Normalize set on a clip, for its tips while the clip keeps
// the level it set.
struct LoudnessNote {
    bool set = false;
    bool album = false;
    double target = 0;  // LUFS
    double ceiling = 0; // dBTP
    TargetLevel result;
    std::string why; // why no loudness set the level (too short, NaN), else empty
};

// The edits of a clip with the figures worked out from them, to put back
// as a whole (a dialog's Cancel, an undo).
struct ClipState {
    ClipEdits edits;
    int64_t peak = -1;
    LoudnessInfo loudness;
    LoudnessNote note;
};

// The clip: one listed WAV file and the edits pending for it. It keeps its
// own rules: the identity changes only when the file is listed or a save of
// this clip succeeds; an edit goes through a setter that refuses what would
// break the region; the figures worked out from the edits are dropped in one
// place (EditsChanged) when what they depend on changes.
class CWaveFile {
public:
    CWaveFile();
    virtual ~CWaveFile();

    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Lists path: reads its identity. On failure (NotWave or OpenFailed with
    // the reason, also kept in LastOpen()) the clip stays as it was.
    Result SetFile(const std::string& path);
    // How the last SetFile or Play ended, with the reason of a refusal.
    const Result& LastOpen() const { return m_lastError; }
    // A save of this clip replaced its file: the new identity, edits reset.
    void Saved(const ClipIdentity& now);
    // A clip of a format and size without reading a file (previews, tests).
    // It is not listed: a job or a playback refuses a file of another format
    // or size.
    void Describe(const WaveFormat& wfx, uint64_t dataSize, const std::string& path = {});

    const ClipIdentity& Identity() const { return m_id; }
    const std::string& Path() const { return m_id.path; }
    const WaveFormat& Format() const { return m_id.wfx; }
    uint64_t DataSize() const { return m_id.dataSize; }
    // What the row and info report: the data really there (see ClipIdentity).
    uint64_t DataOnDisk() const { return m_id.dataSize - m_id.dataMissing; }
    const ClipEdits& Edits() const { return m_edits; }
    ClipSnapshot Snapshot() const { return {m_id, m_edits}; }

    int32_t Level() const { return m_edits.level; }
    int32_t FeedIn() const { return m_edits.feedIn; }
    int32_t FeedOut() const { return m_edits.feedOut; }
    uint64_t SkipIn() const { return m_edits.skipIn; }
    uint64_t SkipOut() const { return m_edits.skipOut; }
    bool SmoothFades() const { return m_edits.smoothFades; }

    // Each refuses (false, nothing changed) a value that breaks the region:
    // a negative level or fade. Trims are clamped to the data and aligned to
    // whole frames; the start never passes the end.
    bool SetLevel(int32_t level);
    bool SetFeedIn(int32_t seconds);
    bool SetFeedOut(int32_t seconds);
    void SetSkipIn(uint64_t pos);
    // The end trim as the position where the region ends.
    void SetSkipOutAt(uint64_t pos);
    // The end trim as bytes cut from the end.
    void SetSkipOut(uint64_t bytes) { SetSkipOutAt(bytes > m_id.dataSize ? 0 : m_id.dataSize - bytes); }
    void SetSmoothFades(bool on) { m_edits.smoothFades = on; }
    // The limiter of a loudness target (null: none); dropped when the trims
    // or fades change.
    void SetLimiter(std::shared_ptr<const LimiterPlan> plan) { m_edits.limiter = std::move(plan); }
    const LimiterPlan* Limiter() const { return m_edits.limiter.get(); }
    // The delivery format; fields equal to the source's are kept as "as the
    // source". Refuses (false, nothing changed) a rate outside 1 Hz to
    // 768 kHz or a channel change without a documented matrix, *why saying so.
    bool SetTarget(const TargetFormat& target, std::string* why = nullptr);
    const TargetFormat& Target() const { return m_edits.target; }
    // The format the clip's outputs get: its own, or its target's.
    WaveFormat OutputFormat() const;
    // All edits at once; refused as a whole like the setters.
    bool SetEdits(const ClipEdits& edits);
    ClipState State() const { return {m_edits, m_nPeak, m_loudness, m_note}; }
    // Puts back a state taken of this clip's file; false (nothing changed)
    // when its edits do not fit the clip.
    bool Restore(const ClipState& state);

    // Figures worked out from the file and the edits. The loudness scan and
    // the note are dropped when what they depend on changes; the peak is
    // measured once for the clip's life.
    // -1 until measured. Float clips keep their peak as a fixed-point
    // magnitude with full scale at 2^31, so normalization is the same
    // integer formula for every format.
    int64_t Peak() const { return m_nPeak; }
    const LoudnessInfo& Loudness() const { return m_loudness; }
    const LoudnessNote& Note() const { return m_note; }
    // Each is taken only for the region the clip has now.
    void SetPeak(int64_t peak) { m_nPeak = peak; }
    void SetLoudness(const LoudnessInfo& scan) { m_loudness = scan; }
    // A level with the note of why it was chosen.
    void SetLevelWithNote(int32_t level, const LoudnessNote& note);

    // Length of the trimmed region in bytes.
    uint64_t RegionLength() const { return m_id.dataSize - m_edits.skipIn - m_edits.skipOut; }
    bool HasEdits() const { return m_edits.HasEdits(); }

    // Scales the region's bytes from `position` by the level and the fades.
    void ApplyEnvelope(uint64_t position, int32_t length, uint8_t* block) const
    {
        kadrune::ApplyEnvelope(m_id.wfx, m_edits, RegionLength(), position, length, block);
    }

    // Player: the clip's edits as they are at Play, read through the
    // player's own handle. Play refuses a file changed since it was listed.
    // Changed, ReadFailed or DeviceFailed with the reason, also kept in
    // LastOpen().
    Result Play();
    bool IsPlaying() const;
    void Stop();
    CPlayer* Player() const { return m_player.get(); }
    // Runs on the UI thread, from the event loop, when a playback ends by
    // itself: the region has played out and the last queued buffer came back.
    // Never after Stop.
    std::function<void()> m_onPlayedOut;

    // Peak scan; -1 when the file cannot be opened, has changed, or when a
    // step asks to stop (the peak stays unmeasured).
    int64_t ScanPeak(IProgress& progress);
    void Normalize(IProgress& progress);

    // One second of waveform around a byte position as drawing steps; the
    // result is the position's offset in the drawn window, 0 when nothing
    // could be drawn. rect's left and right are left at the marker column.
    int32_t DrawZoom(ZoomDrawing& out, ZoomRect& rect, uint64_t position);

private:
    enum Changed : unsigned { kLevel = 1, kFades = 2, kTrims = 4, kTarget = 8 };
    // The one place that drops what an edit made stale.
    void EditsChanged(unsigned what);

    ClipIdentity m_id;
    ClipEdits m_edits;
    int64_t m_nPeak = -1;
    // The last loudness scan of the trimmed region.
    LoudnessInfo m_loudness;
    LoudnessNote m_note;
    std::unique_ptr<CPlayer> m_player;
    // Why the last SetFile or Play failed (Status::NotWave with the reason
    // a file was refused, Status::Changed, Status::DeviceFailed with the
    // device's reason).
    Result m_lastError;
};

// Writes the RIFF header, the "fmt " chunk (16 bytes, or the 18 or 40 of the
// source), a "fact" chunk for formats that need one, and an open "data"
// chunk. When expectedData would not fit a RIFF size, the header is RF64
// with a "ds64" chunk.
// chunks: written between "fmt " and "fact"/"data", and after the data.
Result WriteWaveHeader(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                       uint64_t expectedData = 0, const OutputChunks* chunks = nullptr);
// Closes what WriteWaveHeader opened at the current position: the data
// chunk's size and pad byte, the RIFF size, the "fact" count and the "ds64"
// sizes. WriteFailed on a write error or a size the header cannot say.
Result FinishWaveOutput(CRiffFile& out, const WaveFormat& wfx, ChunkInfo& riff, ChunkInfo& sub,
                      const OutputChunks* chunks = nullptr);

// The largest sample magnitude of the whole frames in bytes, in the units of
// m_nPeak: sample units for integers, 2^-31 of full scale for float.
int64_t PeakOfBlock(const WaveFormat& wfx, const uint8_t* block, uint32_t bytes);

// A header that the clip's validation accepts but that would divide by zero
// or read past a frame somewhere later.
bool IsUsableFormat(const WaveFormat& wfx);

} // namespace kadrune
