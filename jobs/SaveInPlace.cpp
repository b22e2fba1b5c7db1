// SPDX-License-Identifier: MIT
// Rewrites a clip's file with its edits applied. The new file is written
// completely beside the old one and renamed over it, so a failure at any
// step leaves the old file and the clip's edits as they were.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include "jobs/CopyClip.h"
#include "jobs/Jobs.h"
#include "jobs/Metadata.h"
#include "jobs/OutputFile.h"
#include "platform/Descriptors.h"
#include "wave/Convert.h"

namespace kadrune {

namespace {

// The clip's new identity once its file was renamed into place: the layout
// the writer gave it, and the name's file as it now stands.
void TakeSaved(CWaveFile& clip, ClipIdentity written)
{
    struct stat st {};
    if (stat(written.path.c_str(), &st) == 0)
        TakeFileFacts(written, st);
    clip.Saved(written);
}

// Everything of a save up to its commit: the processed region written into
// target's temporary file, which is closed. Ok with nothing written when the
// clip has no edits (*wrote false).
Result WriteSaved(CWaveFile& clip, CAtomicOutput& target, CProgressScope& scope, uint8_t* block,
                  bool* wrote, ClipIdentity* written, const BatchReport* hooks = nullptr,
                  size_t index = 0)
{
    *wrote = false;
    if (!clip.HasEdits())
        return Result::Success();
    if (clip.RegionLength() == 0)
        return RefuseEmptyRegion(clip);
    if (Result c = CheckConversion(clip.Format(), clip.Target()); !c)
        return c;

    // A link keeps pointing where it did; its target is what gets replaced,
    // locked for the whole job, and ".$$$" goes beside it where the name
    // allows.
    Result r = target.Begin(true);
    if (!r)
        return r;
    CRegionReader reader;
    r = OpenRegion(clip, reader);
    if (!r)
        return r;
    // The file read has to be the one locked and checked. The reader's
    // open already found a listed clip's device and inode on it.
    const ClipIdentity& listed = reader.Snapshot().id;
    const bool same = listed.Listed()
                          ? uint64_t(target.Locked().st_dev) == listed.device &&
                                uint64_t(target.Locked().st_ino) == listed.inode
                          : target.HoldsFile(reader.Fd());
    if (!same)
        return Result::Fail(Status::Changed, Fault::Changed, clip.Path());
    if (hooks && hooks->onLocked)
        if (r = hooks->onLocked(index, reader.Fd()); !r)
            return r;
    CWaveWriter out(clip.OutputFormat());
    // The file read is the one locked and checked: its chunks come through
    // the reader's descriptor.
    PrepareMetadata(clip, out, reader.File());
    // Only this user can read the new file until it gets the old one's mode.
    r = target.Create(out, true, 0600, OutputRegionBytes(clip));
    if (!r)
        return r;

    scope.Begin(clip.Path(), clip.RegionLength());
    uint64_t copied = 0;
    r = CopyRegion(reader, out, block, copied, scope, {.wholeRegion = true, .stepAtBlockStart = true});
    if (!r)
        return r;
    *written = out.Identity(clip.Path());
    if (r = out.FinishOutput(); !r)
        return r;
    written->dataSize = out.DataSize();
    if (hooks && hooks->onWritten)
        if (r = hooks->onWritten(index, target.TempFd(), target.TempPath()); !r)
            return r;
    *wrote = true;
    return Result::Success();
}

// The replaced files of every batch, closed on helper threads: the last
// close of an old file frees its blocks, which can take milliseconds a file
// (longer than a small file's save on a disk that discards freed blocks).
// A few groups close side by side and may still be closing when their batch
// returns, so that the next batch need not wait for them; each holds its
// lock until it is closed, counted against the descriptors' budget.
class CCloser {
public:
    static CCloser& Instance()
    {
        static CCloser closer;
        return closer;
    }
    ~CCloser() { WaitAll(); }

    // A batch begins or ends: each may have kGroups groups closing.
    void Batches(int change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batches = size_t(int(m_batches) + change);
    }

    void Add(std::vector<std::unique_ptr<CAtomicOutput>> old)
    {
        CDescriptorTokens locks(old.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_threads.size() >= kGroups * std::max<size_t>(m_batches, 1)) {
            m_threads.front().join();
            m_threads.pop_front();
        }
        m_threads.emplace_back([old = std::move(old), locks = std::move(locks)]() mutable {
            old.clear();
            locks = CDescriptorTokens();
        });
    }

    // Every replaced file closed, its blocks free.
    void WaitAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    bool Busy()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_threads.empty();
    }

private:
    static constexpr size_t kGroups = 3;
    std::mutex m_mutex;
    size_t m_batches = 0;
    std::deque<std::thread> m_threads;
};

// The saves of a batch written but not yet renamed, in groups. A full group's
// data is flushed on a helper thread (one syncfs, then each file's own check)
// while the next group is written; then, on the batch's thread, each file is
// renamed, each folder flushed once and each file reported. A batch of small
// files thus pays one journal commit and one folder flush per group instead
// of two of each per file, and its disk and processor work side by side.
class CPendingSaves {
public:
    // Enough to share the flushes; few enough that a crash or a failure of
    // the folder's flush concerns a handful of files. A long batch of small
    // files doubles its groups up to kMaxGroupFiles, as each syncfs also
    // waits for everything else dirty on the disk; each file holds three
    // descriptors until its group is renamed, so two groups stay well under
    // the usual limit of 1024.
    static constexpr size_t kMaxFiles = 32;
    static constexpr size_t kMaxGroupFiles = 128;
    static constexpr size_t kSmallGroups = 4;
    static constexpr uint64_t kMaxBytes = 64u << 20;
    // What a written file holds until its group is renamed: its temporary
    // file, the lock of its target and its source.
    static constexpr size_t kDescriptorsPerSave = 3;

    using Report = std::function<void(size_t, Result)>;

    CPendingSaves(Report report, std::function<Result()> beforeRenames)
        : m_report(std::move(report)), m_beforeRenames(std::move(beforeRenames))
    {
        CCloser::Instance().Batches(+1);
    }
    ~CPendingSaves()
    {
        Finish();
        CCloser::Instance().Batches(-1);
    }

    void Add(size_t index, CWaveFile& clip, std::unique_ptr<CAtomicOutput> target, ClipIdentity written)
    {
        // The file locked is the one replaced.
        const struct stat& st = target->Locked();
        m_bytes += clip.RegionLength();
        const dev_t dev = st.st_dev;
        const ino_t ino = st.st_ino;
        m_open.push_back({index, &clip, std::move(target), dev, ino, {}, std::move(written),
                          CDescriptorTokens(kDescriptorsPerSave)});
        if (m_open.size() >= m_groupFiles || m_bytes >= kMaxBytes) {
            // The first groups stay small, so that a batch of a hundred
            // files sees its first rows leave while the rest are written.
            if (m_open.size() >= m_groupFiles && ++m_fullGroups >= kSmallGroups)
                m_groupFiles = std::min(m_groupFiles * 2, kMaxGroupFiles);
            // The group before is renamed and reported; this one's flush
            // starts.
            Finish();
            m_flushing = std::move(m_open);
            m_open.clear();
            m_bytes = 0;
            m_flusher = std::thread([this] { Flush(m_flushing); });
        }
    }

    // Whether the clip's file is one the saves replace (a second entry of it
    // waits for the first's rename). A listed clip names its file by the
    // identity it was listed with: a file that changed since is refused as
    // changed whatever it waits for.
    bool Holds(const CWaveFile& clip) const
    {
        uint64_t dev = clip.Identity().device, ino = clip.Identity().inode;
        if (!clip.Identity().Listed()) {
            struct stat st;
            if (stat(clip.Path().c_str(), &st) != 0)
                return false;
            dev = uint64_t(st.st_dev), ino = uint64_t(st.st_ino);
        }
        for (const auto* group : {&m_open, &m_flushing})
            for (const Save& s : *group)
                if (uint64_t(s.dev) == dev && uint64_t(s.ino) == ino)
                    return true;
        return false;
    }

    // Every save renamed and reported.
    void CommitAll()
    {
        Finish();
        m_flushing = std::move(m_open);
        m_open.clear();
        m_bytes = 0;
        Flush(m_flushing);
        Finish();
    }

    bool Empty() const { return m_open.empty() && m_flushing.empty(); }
    // Nothing pending and no replaced file still being closed.
    bool Idle() const { return Empty() && !CCloser::Instance().Busy(); }

    // Whether one more file fits the descriptors that the pending saves of
    // all batches may hold (CDescriptorTokens::Room).
    static bool Room() { return CDescriptorTokens::Room(kDescriptorsPerSave); }

    // CommitAll, and the replaced files closed, so that their blocks are free.
    void CommitAndFree()
    {
        CommitAll();
        CCloser::Instance().WaitAll();
    }

private:
    struct Save {
        size_t index;
        CWaveFile* clip;
        std::unique_ptr<CAtomicOutput> target;
        dev_t dev;
        ino_t ino;
        Result flushed;
        ClipIdentity written;
        CDescriptorTokens tokens;
    };

    static void Flush(std::vector<Save>& group)
    {
        // One journal commit for the group's data on each file system (on
        // ext4 an fsync per file costs a commit and a flush of the disk's
        // cache each). Where that commit made every file durable, each file
        // only asks whether its own data failed; elsewhere, or when the
        // commit failed, each file has its fsync. A file alone is left to
        // its fsync, which flushes nobody else's data.
        std::vector<std::pair<dev_t, bool>> synced; // and whether it made them durable
        auto find = [&](dev_t dev) {
            return std::find_if(synced.begin(), synced.end(), [&](const auto& d) { return d.first == dev; });
        };
        for (const Save& s : group)
            if (group.size() > 1 && find(s.dev) == synced.end())
                synced.emplace_back(s.dev, s.target->FileSystemCommits() && s.target->SyncFileSystem());
        for (Save& s : group) {
            const auto d = find(s.dev);
            s.flushed = d != synced.end() && d->second ? s.target->SyncedWithFileSystem()
                                                       : s.target->SyncData();
        }
    }

    // Renames and reports the flushed group.
    void Finish()
    {
        if (m_flusher.joinable())
            m_flusher.join();
        std::vector<std::string> folders;
        if (m_beforeRenames && !m_flushing.empty()) {
            Result before = m_beforeRenames();
            if (!before)
                for (Save& s : m_flushing)
                    s.flushed = before;
        }
        for (Save& s : m_flushing) {
            if (s.flushed)
                s.flushed = s.target->Commit(false);
            // From the rename on the file holds the edits: they are reset
            // whatever the folder's flush says, so a second save cannot
            // apply them twice.
            if (s.target->Renamed()) {
                TakeSaved(*s.clip, std::move(s.written));
                const std::string folder = FolderOf(s.target->Target());
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(folder);
            }
        }
        std::vector<Result> folderResults;
        for (const std::string& folder : folders)
            folderResults.push_back(SyncFolder(folder) == 0 ? Result::Success()
                                                            : Result::Errno(Status::WriteFailed));
        std::vector<std::unique_ptr<CAtomicOutput>> replaced;
        for (Save& s : m_flushing) {
            if (s.flushed && s.target->Renamed()) {
                const size_t f = size_t(std::find(folders.begin(), folders.end(),
                                                  FolderOf(s.target->Target())) - folders.begin());
                s.flushed = folderResults[f];
            }
            // A failed one's temporary file goes before the report.
            if (s.target->Renamed())
                replaced.push_back(std::move(s.target));
            s.target.reset();
            m_report(s.index, std::move(s.flushed));
        }
        m_flushing.clear();
        // The last close of a replaced file frees its blocks, which can take
        // milliseconds a file: done beside the next group's work. Its lock
        // guards nothing any more, as its name holds the new file.
        if (!replaced.empty())
            CCloser::Instance().Add(std::move(replaced));
    }

    Report m_report;
    std::function<Result()> m_beforeRenames;
    std::vector<Save> m_open;     // written, waiting for their group to fill
    std::vector<Save> m_flushing; // flushed by m_flusher, then renamed by Finish
    uint64_t m_bytes = 0;
    size_t m_groupFiles = kMaxFiles;
    size_t m_fullGroups = 0;
    std::thread m_flusher;
};

bool IsNoSpace(const Result& r)
{
    return r.status == Status::WriteFailed && (r.IsErrno(ENOSPC) || r.IsErrno(EDQUOT));
}

} // namespace

Result RunSave(CWaveFile& clip, IProgress& progress)
{
    CProgressScope scope(progress);
    CAtomicOutput target(clip.Path());
    uint8_t block[kBlockSize];
    bool wrote = false;
    ClipIdentity written;
    Result r = WriteSaved(clip, target, scope, block, &wrote, &written);
    if (!r || !wrote)
        return r;
    r = target.Commit();
    if (target.Renamed())
        TakeSaved(clip, std::move(written));
    return r;
}

void RunSaveBatch(std::span<CWaveFile* const> clips, IProgress& progress, const BatchReport& batch)
{
    auto report = [&](size_t i, Result r) {
        if (batch.onDone)
            batch.onDone(i, r);
    };
    // One block for the whole batch; the file buffers are reused by the
    // files themselves (platform/RiffFile).
    auto block = std::make_unique<uint8_t[]>(kBlockSize);
    CPendingSaves pending(report, batch.beforeRenames);
    bool stopped = false;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (stopped) {
            report(i, Result::Fail(Status::Cancelled));
            continue;
        }
        CWaveFile& clip = *clips[i];
        if (pending.Holds(clip))
            pending.CommitAll();
        // Descriptors run short (many batches side by side, many small
        // files): this batch's files go in first and free theirs. A batch
        // that holds none always goes on.
        if (!pending.Idle() && !CPendingSaves::Room())
            pending.CommitAndFree();
        if (batch.onBegin)
            batch.onBegin(i);
        auto target = std::make_unique<CAtomicOutput>(clip.Path());
        bool wrote = false;
        ClipIdentity written;
        Result r;
        {
            CProgressScope scope(progress);
            r = WriteSaved(clip, *target, scope, block.get(), &wrote, &written, &batch, i);
        }
        // A full disk: the group's files go in first and the old files still
        // being closed (this batch's or an earlier one's) are let go,
        // freeing their blocks, then this file is tried once more alone, as
        // a save of it by itself would have been.
        if (!r && IsNoSpace(r) && !pending.Idle()) {
            target = std::make_unique<CAtomicOutput>(clip.Path());
            pending.CommitAndFree();
            CProgressScope scope(progress);
            r = WriteSaved(clip, *target, scope, block.get(), &wrote, &written, &batch, i);
        }
        if (!r || !wrote) {
            stopped = r.status == Status::Cancelled;
            target.reset(); // its temporary file goes before the report
            report(i, std::move(r));
            continue;
        }
        pending.Add(i, clip, std::move(target), std::move(written));
    }
    // Files written before a stop are kept: each is complete.
    pending.CommitAll();
}

} // namespace kadrune
