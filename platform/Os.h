// SPDX-License-Identifier: MIT
// The operating system's file, folder and process calls the core makes, with
// POSIX's meaning on every system: -1 (or false) and errno on failure. On
// Linux each is the call of that name; on Windows (OsWin32.cpp) the Win32
// call that gives the same guarantee, or the plain safe thing where Windows
// has none (docs/ARCHITECTURE.md, "Windows"). Paths are UTF-8 everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#if defined(_WIN32) && !defined(EDQUOT)
#include <cerrno>
// Windows reports an exhausted quota as a full disk.
#define EDQUOT ENOSPC
#endif

namespace kadrune::os {

#if defined(_WIN32)
// What a job compares and keeps of a file: the field names of POSIX's stat.
// st_dev is the volume's serial number, st_ino the file's id on it; st_ctim
// is NTFS's change time, st_mode a type bit and 0666 or 0444.
struct FileStat {
    uint64_t st_dev = 0;
    uint64_t st_ino = 0;
    int64_t st_size = 0;
    uint32_t st_mode = 0;
    uint32_t st_nlink = 0;
    uint32_t st_uid = 0;
    uint32_t st_gid = 0;
    struct timespec st_mtim {};
    struct timespec st_ctim {};
};
using ssize_t = long long;
#else
using FileStat = struct ::stat;
using ssize_t = ::ssize_t;
#endif

// std::filesystem's path of a UTF-8 name and back: on Windows the narrow
// strings std::filesystem takes are in the ANSI code page, not UTF-8.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);
// fopen of a UTF-8 name.
std::FILE* OpenStream(const std::string& path, const char* mode);

bool IsRegular(const FileStat& st);
bool IsFolder(const FileStat& st);
bool IsLink(const FileStat& st);

// Open's flags; a file is never a controlling terminal, never inherited by a
// child, and a FIFO or device never blocks the open.
enum OpenFlags : unsigned {
    kRead = 1,
    kWrite = 2,
    kReadWrite = 3,
    kCreate = 4,
    kExclusive = 8,  // with kCreate: fails with EEXIST, a link there never followed
    kTruncate = 16,
    kNoFollow = 32,  // a link at the name fails the open (ELOOP)
    kFolder = 64,    // a folder, opened to flush its entries
    kNonBlock = 128, // stays non-blocking (the others block again once open)
    kAppend = 256,   // every write goes to the end, whole (O_APPEND)
};

int Open(const std::string& path, unsigned flags, unsigned permissions = 0666);
// Reads and writes of a descriptor opened with kNonBlock wait again.
void BlockAgain(int fd);
int Close(int fd);
// A second descriptor on fd's open file, not inherited by children.
int Dup(int fd);
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t Write(int fd, const void* buffer, size_t count);
// At offset, without moving fd's position.
ssize_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset);
ssize_t WriteAt(int fd, const void* buffer, size_t count, uint64_t offset);
// The whole count, a short count only at the end of the file; EINTR retried.
ssize_t ReadFullAt(int fd, void* buffer, size_t count, uint64_t offset);
int Truncate(int fd, uint64_t size);
// Hints that fd is read from start to end.
void ReadsInOrder(int fd);

int Fstat(int fd, FileStat& st);
int Stat(const std::string& path, FileStat& st);  // links followed
int Lstat(const std::string& path, FileStat& st); // a link itself
int64_t MtimeNs(const FileStat& st);

// Durability. SyncFile: data and metadata (fsync); SyncData: data and the
// size (fdatasync); SyncFileSystem: everything written on fd's file system
// (syncfs); WaitWritten: waits for fd's writeback and reports its errors
// (sync_file_range); SyncFileSystemCommits: whether SyncFileSystem stands for
// every file's SyncFile there (the journalling file systems).
int SyncFile(int fd);
int SyncData(int fd);
int SyncFileSystem(int fd);
int WaitWritten(int fd);
bool SyncFileSystemCommits(int fd);
// Starts writing [from, from + length) to disk without waiting; length 0
// to the end.
void StartWriteback(int fd, uint64_t from, uint64_t length);
// Flushes a folder's entries (a rename in it); fd from Open(kFolder).
int SyncFolder(int fd);

// Whether Rename may replace a file that descriptors hold open (POSIX);
// Windows refuses while any handle is open on it.
#if defined(_WIN32)
constexpr bool kReplacesOpenFiles = false;
#else
constexpr bool kReplacesOpenFiles = true;
#endif
// replace false: fails with EEXIST when something stands at to (where the
// file system can tell). The rename is durable once SyncFolder of to's
// folder returned.
int Rename(const std::string& from, const std::string& to, bool replace);
int Unlink(const std::string& path);
int MakeFolder(const std::string& path, unsigned permissions = 0777);
int RemoveFolder(const std::string& path);
// A symbolic link's target; -1 with EINVAL when path is no link.
int ReadLink(const std::string& path, std::string& target);
// The names in folder ("." and ".." left out); -1 and errno when it cannot
// be read.
int ListFolder(const std::string& folder, std::vector<std::string>& names);
// The longest name a folder takes (255 where it cannot be asked).
long NameMax(const std::string& folder);
bool IsAbsolute(const std::string& path);
// The folder part's end: the last separator ('/', and '\\' on Windows), or npos.
size_t LastSeparator(const std::string& path);

// 0 when something stands at path (links followed); -1 and errno otherwise.
int Exists(const std::string& path);
// Whether this user may make files in folder; -1 and errno when not.
int MayCreateIn(const std::string& folder);
// Whether this user may write path (effective ids; root: a write bit set).
bool MayWrite(const std::string& path, const FileStat& st);
// Whether a replacement written by this user would take path's file from
// another owner or group (which only root could give it back).
bool OwnedByOthers(const FileStat& st);
// Whether a link in folder may be followed under the rule for protected
// links: in a sticky, world-writable folder only the user's or the folder
// owner's.
bool MayFollowLink(const FileStat& link, const FileStat& folder);
// Whether file, in folder, belongs to another user in a folder anyone may
// write to (sticky and world-writable) who is not the folder's owner either:
// such a file is not taken as one of the user's own.
bool ForeignInSharedFolder(const FileStat& file, const FileStat& folder);
// Gives fd's file the owner, group and mode of old (a file replaced); -1 and
// errno EPERM when the owner cannot be given.
int GiveOwner(int fd, const FileStat& old);
int GiveMode(int fd, const FileStat& old);
// Copies the access list of from's file to to's: 0 when copied or there is
// none to copy.
int CopyAccessList(int from, int to);
// Copies the user's own attributes (tags, origins); failures are ignored.
void CopyUserAttributes(int from, int to);

// The system's text for err, thread-safe.
std::string ErrorText(int err);
// Logical processors this process may run on.
unsigned UsableProcessors();

} // namespace kadrune::os
