// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the WAV reader as a file: first to the metadata
// scan and the parsers of every chunk it keeps (cue, adtl, INFO, smpl, bext,
// plst through the rules that follow a region), then to the clip, whose
// whole trimmed region is read through the envelope and its peak scanned,
// with edits taken from the input itself; then saves, exports and joins it
// into a temporary folder, where nothing but the outputs may be left.
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "jobs/Jobs.h"
#include "jobs/SilenceTrim.h"
#include "jobs/Metadata.h"
#include "wave/Chunks.h"
#include "platform/Progress.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

using namespace kadrune;

namespace {

struct TempFile {
    TempFile()
    {
        // Memory-backed when possible: the file is rewritten for every input.
        const char* dir = std::getenv("TMPDIR");
        std::string folder = dir && *dir ? dir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = folder + "/kadrune-fuzz-XXXXXX";
        fd = mkstemp(path.data());
        if (fd < 0)
            std::abort();
    }
    ~TempFile()
    {
        close(fd);
        unlink(path.c_str());
    }
    void Set(const uint8_t* data, size_t size)
    {
        // Written, then cut to size: a cut to 0 first would make some file
        // systems flush the file to disk on every close.
        if ((size && pwrite(fd, data, size, 0) != ssize_t(size)) || ftruncate(fd, off_t(size)) != 0)
            std::abort();
    }
    std::string path;
    int fd = -1;
};

uint32_t Word(const uint8_t* data, size_t size, size_t from)
{
    // Edits come from the tail of the input, so they mutate with it.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        if (from + i < size)
            v = (v << 8) | data[size - 1 - from - i];
    return v;
}

std::string Folder()
{
    static std::string folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string base = dir && *dir ? dir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = base + "/kadrune-fuzz-jobs-XXXXXX";
        if (!mkdtemp(path.data()))
            std::abort();
        return path;
    }();
    static const bool removed = [] {
        return std::atexit([] { rmdir(Folder().c_str()); }) == 0;
    }();
    (void)removed;
    return folder;
}

// The folder's entries; any other than `allowed` is a leftover.
void ExpectOnly(const std::string& folder, std::initializer_list<const char*> allowed)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        std::abort();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool ok = false;
        for (const char* a : allowed)
            ok = ok || name == a;
        if (!ok)
            std::abort();
        unlink((folder + "/" + name).c_str());
    }
    closedir(d);
}

void SetEdits(CWaveFile& clip, uint32_t a, uint32_t b, uint32_t c)
{
    static const int32_t kLevels[] = {1000, 0, 1, 500, 999, 2000, 32768000};
    uint64_t span = clip.DataSize();
    clip.SetSkipIn(span ? a % (span + 1ull) : 0);
    clip.SetSkipOutAt(span ? span - b % (span + 1ull) : 0);
    clip.SetLevel(kLevels[c % 7]);
    clip.SetFeedIn(int32_t((c >> 4) % 11));
    clip.SetFeedOut(int32_t((c >> 8) % 11));
    clip.SetSmoothFades((c >> 12) & 1);
}

// A job's output is a file the reader takes, with the region's bytes, or a
// failure with no file at all.
void CheckOutput(const Result& r, const std::string& path, uint64_t region)
{
    CWaveFile back;
    const bool read = back.SetFile(path).Ok();
    if (r.Ok() && region > 0 && (!read || back.DataSize() > region))
        std::abort();
    if (!r.Ok() && access(path.c_str(), F_OK) == 0)
        std::abort();
}

void RunJobs(const std::string& input, uint32_t a, uint32_t b, uint32_t c)
{
    const std::string folder = Folder();
    CQuietProgress quiet;
    CWaveFile clip;
    if (!clip.SetFile(input))
        return;
    SetEdits(clip, a, b, c);
    const std::string exported = folder + "/e.wav";
    CheckOutput(RunExport(clip, clip.SkipIn(), clip.DataSize() - clip.SkipOut(), exported, quiet),
                exported, clip.RegionLength());
    const std::string joined = folder + "/j.wav";
    CheckOutput(RunJoin({&clip, &clip}, joined, quiet), joined, 2ull * clip.RegionLength());
    ExpectOnly(folder, {"e.wav", "j.wav"});

    // The save works on a copy, which ends as the old bytes or a readable file.
    const std::string saved = folder + "/s.wav";
    std::string bytes;
    if (FILE* f = std::fopen(input.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(saved.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    CWaveFile copy;
    if (copy.SetFile(saved)) {
        SetEdits(copy, a, b, c);
        const uint32_t region = copy.RegionLength();
        Result r = RunSave(copy, quiet);
        CWaveFile back;
        if (r.Ok() && copy.HasEdits())
            std::abort(); // a save that worked leaves no edits pending
        if (r.Ok() && region > 0 && !back.SetFile(saved))
            std::abort();
    }
    ExpectOnly(folder, {"s.wav"});
}

// The metadata scan alone, as info --json and every job use it.
void ScanMetadata(const std::string& path, uint32_t a, uint32_t b, uint32_t c)
{
    ChunkList list;
    if (!ScanChunks(path, list))
        return;
    if (list.layout.size() > kMaxChunks)
        std::abort();
    for (const RiffChunk& chunk : list.chunks) {
        if (!chunk.ByOffset() && chunk.bytes.size() > kMaxHeldChunk + 9)
            std::abort(); // a big chunk is never read whole
        std::vector<AdtlEntry> entries;
        std::vector<std::pair<std::string, std::string>> texts;
        for (const CuePoint& p : ParseCue(chunk))
            (void)p;
        if (ParseAdtl(chunk, entries))
            for (const AdtlEntry& e : entries)
                if (e.Text().size() > e.bytes.size())
                    std::abort();
        (void)ParseInfo(chunk, texts);
    }
    // The rules that follow a region read every count and offset inside.
    const FrameRegion region{a % 4096, b % 65536};
    const OutputChunks out = Serialize(FollowRegion(list.chunks, region, c & 1));
    for (const OutputChunks::Copy& copy : out.copiedBefore)
        if (copy.at > out.before.size())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TempFile file;
    file.Set(data, size);
    ScanMetadata(file.path, Word(data, size, 0), Word(data, size, 4), Word(data, size, 8));

    CWaveFile clip;
    if (!clip.SetFile(file.path))
        return 0;

    uint32_t a = Word(data, size, 0), b = Word(data, size, 4), c = Word(data, size, 8);
    SetEdits(clip, a, b, c);

    if (CRegionReader reader; reader.Open(clip.Snapshot())) {
        static uint8_t block[kBlockSize];
        uint64_t total = 0;
        int32_t got;
        while ((got = reader.ReadProcessed(block, kBlockSize)) > 0) {
            if (uint32_t(got) > kBlockSize)
                std::abort();
            total += uint32_t(got);
        }
        if (total > clip.RegionLength())
            std::abort(); // never beyond the end trim
    }

    CQuietProgress quiet;
    // No integer sample is beyond 2^31; a float's overs may be.
    int64_t peak = clip.ScanPeak(quiet);
    if (peak > (int64_t(1) << 31) && !LayoutOf(clip.Format()).isFloat)
        std::abort();
    clip.Normalize(quiet);

    // The silence search: trims inside the data, the kept region in order.
    SilenceOptions silence;
    silence.thresholdDb = -double(c % 121);
    silence.marginSeconds = double((c >> 8) % 50) / 100.0;
    silence.ends = TrimEnds((c >> 16) % 3);
    SilenceTrims trims;
    if (FindSilenceTrims(clip, silence, quiet, trims)) {
        if (!trims.silent && (trims.skipIn > trims.skipOutAt || trims.skipOutAt > clip.DataSize()))
            std::abort();
        ApplySilenceTrims(clip, trims, silence.ends);
        if (clip.SkipIn() + clip.SkipOut() > clip.DataSize())
            std::abort();
    }

    RunJobs(file.path, a, b, c);
    return 0;
}
