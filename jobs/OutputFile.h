// SPDX-License-Identifier: MIT
// Replacing files atomically: a new file is written completely beside its
// final name, flushed to disk and renamed over it, then the folder is flushed.
#pragma once

#include <string>
#include <vector>

#include "jobs/FileGuard.h"
#include "platform/Result.h"
#include "wave/WaveFile.h"

namespace kadrune {

// How a rename treats a file standing under the new name.
enum class RenameMode {
    Replace,   // it is replaced
    NoReplace, // the rename fails with EEXIST (where the file system can tell)
};

// The system calls that make a replacement durable. The program uses these;
// a test installs a subclass that records their order or makes one fail.
class CFileSystemOps {
public:
    virtual ~CFileSystemOps() = default;
    virtual int SyncFile(int fd);   // the new file's content, before the rename
    // Everything written on fd's file system: a batch's files in one journal
    // commit, before each one's own SyncFile (which then finds little to do).
    virtual int SyncFileSystem(int fd);
    // Waits for fd's data to reach the disk and says whether any of it
    // failed since fd was opened, without a flush of the disk's cache: after
    // a SyncFileSystem that committed the journal, the file is durable.
    virtual int WaitWritten(int fd);
    // Whether a SyncFileSystem on fd's file system commits every file's data
    // and metadata, as the journalling ones do (ext4, XFS, Btrfs, F2FS); on
    // others each file keeps its own SyncFile.
    virtual bool SyncFileSystemCommits(int fd);
    virtual int Rename(const std::string& from, const std::string& to, RenameMode mode);
    virtual int SyncFolder(int fd); // the folder's entry, after the rename
};

// null puts the system's calls back.
void SetFileSystemOps(CFileSystemOps* ops);
// The calls in use, for other writers that keep the same order (journals).
CFileSystemOps& FileSystemOps();

// The path with every symbolic link in its last component followed, so that
// a link keeps pointing where it did and its target is what gets replaced.
// A dangling link resolves to the name it points at.
std::string ResolveLinks(const std::string& path);
// The same under the kernel's rule for protected symbolic links: a link in
// a sticky, world-writable folder is followed only when its owner is this
// user or the folder's owner. NotReplaceable with the reason otherwise.
// named: when given, the lstat of the resolved path, which is no link.
Result ResolveLinksSafely(const std::string& path, std::string& resolved,
                          os::FileStat* named = nullptr);
// Whether a link at path (in folder st of its folder) may be followed.
bool MayFollowLink(const os::FileStat& link, const os::FileStat& folder);
// A name inside a folder the user named for outputs: a link there would
// write elsewhere, so it is refused (NotReplaceable with the reason).
Result RefuseLinkEntry(const std::string& path);

// The folder that holds path ("." for a bare name).
std::string FolderOf(const std::string& path);

// Removes whatever stands under path: a file, a link (never followed) or an
// empty folder. true when nothing stands there afterwards.
bool RemoveStale(const std::string& path);

// fsync of a folder. 0 on success; errno tells why not.
int SyncFolder(const std::string& folder);

// Whether two paths name the same file: the same path once made absolute, or
// the same device and inode.
bool IsSameFile(const std::string& a, const std::string& b);

// A job's output: a temporary file beside the (link-resolved) output path,
// renamed into place by Commit and removed otherwise. An existing target is
// locked from Begin to the end of the job; every step after the create goes
// through the descriptor that wrote the file.
class CAtomicOutput {
public:
    explicit CAtomicOutput(const std::string& outPath);
    ~CAtomicOutput(); // removes the temporary file unless committed

    CAtomicOutput(const CAtomicOutput&) = delete;
    CAtomicOutput& operator=(const CAtomicOutput&) = delete;

    // Locks the target when a file stands there and checks that it may be
    // replaced (NotReplaceable, InUse). inPlace: the target must exist.
    Result Begin(bool inPlace);
    // Whether fd is open on the locked target.
    bool HoldsFile(int fd) const;
    // The locked target's identity as Begin took it (zeros when none).
    const os::FileStat& Locked() const { return m_lock.Identity(); }
    // Creates the temporary file exclusively and opens out on it with the
    // header written. dollarSuffix: path + ".$$$" when the name allows it
    // and no job holds that name; a short unique name otherwise.
    // expectedData: the data bytes the job means to write (RF64 past 4 GiB).
    Result Create(CWaveWriter& out, bool dollarSuffix, unsigned permissions,
                  uint64_t expectedData = 0);
    // A source whose identity is checked before the rename.
    void AddSource(const CFileGuard* source) { m_sources.push_back(source); }
    const std::string& TempPath() const { return m_temp; }
    // The written temporary file, open until Commit or Abandon (-1 before Create).
    int TempFd() const { return m_fd; }
    const std::string& Target() const { return m_target; }

    // The temporary file has been written and closed: check that neither the
    // sources nor the target changed (Changed), fsync it, give it the
    // permissions, owner and user attributes of the file it replaces (if
    // any), rename it over the target while the name is still that file, and
    // fsync the folder. The temporary file is gone either way.
    // syncFolder false: the caller flushes the folder (SyncFolder) after
    // the renames of several files, and only then is the new name durable.
    Result Commit(bool syncFolder = true);
    // Flushes the written file's data now (a batch flushes several before
    // their renames); Commit then does not flush it again.
    Result SyncData();
    // SyncFileSystem on the temporary file's file system; false when it
    // failed (each SyncData still reports its own file).
    bool SyncFileSystem();
    // Whether SyncFileSystem makes this file durable (SyncFileSystemCommits).
    bool FileSystemCommits() const;
    // After a SyncFileSystem that returned true on a file system that
    // commits: the file's own errors (WaitWritten) stand for its SyncData.
    Result SyncedWithFileSystem();
    // Whether Commit got as far as the rename: the target then holds the new
    // content even if the folder's flush failed.
    bool Renamed() const { return m_renamed; }
    // Removes the temporary file if it is still the one written.
    void Abandon();

private:
    Result CheckIdentities() const;
    Result Seal();
    // The written file flushed by sync once; WriteFailed with errno's text.
    Result Synced(int (CFileSystemOps::*sync)(int));

    Result m_resolved; // why the output's links may not be followed
    std::string m_target;
    os::FileStat m_named {}; // lstat of m_target when the constructor took it
    bool m_haveNamed = false;
    std::string m_temp;
    CFileGuard m_lock;
    std::vector<const CFileGuard*> m_sources;
    int m_fd = -1; // the temporary file
    os::FileStat m_tempId {};
    bool m_renamed = false;
    bool m_synced = false;
};

// Removes target's ".$$$" when it is stale: a regular file no job locks
// (left by a job that was killed). Meant for a caller that holds target.
void RemoveStaleTemp(const std::string& target);

// The temporary name for target: target + ".$$$" (dollarSuffix) when that
// fits the folder's name limit, else "." + a prefix of the name cut to fit +
// "." + 16 hex digits + ".$$$". attempt varies the digits.
std::string TempNameFor(const std::string& target, bool dollarSuffix, unsigned attempt);

} // namespace kadrune
