// SPDX-License-Identifier: MIT
#include "Os.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kadrune::os {

bool IsRegular(const FileStat& st)
{
    return S_ISREG(st.st_mode);
}

bool IsFolder(const FileStat& st)
{
    return S_ISDIR(st.st_mode);
}

bool IsLink(const FileStat& st)
{
    return S_ISLNK(st.st_mode);
}

int Open(const std::string& path, unsigned flags, unsigned permissions)
{
    int f = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (flags & kReadWrite) {
    case kWrite:
        f |= O_WRONLY;
        break;
    case kReadWrite:
        f |= O_RDWR;
        break;
    default:
        f |= O_RDONLY;
        break;
    }
    if (flags & kCreate)
        f |= O_CREAT;
    if (flags & kExclusive)
        f |= O_EXCL | O_NOFOLLOW;
    if (flags & kTruncate)
        f |= O_TRUNC;
    if (flags & kAppend)
        f |= O_APPEND;
    if (flags & kNoFollow)
        f |= O_NOFOLLOW;
    if (flags & kFolder)
        f = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    const int fd = open(path.c_str(), f, mode_t(permissions));
    // Only the open itself must not block on a FIFO; O_NONBLOCK is the one
    // status flag set, so clearing them all needs no F_GETFL first.
    if (fd >= 0 && !(flags & (kNonBlock | kFolder)))
        fcntl(fd, F_SETFL, 0);
    return fd;
}

void BlockAgain(int fd)
{
    const int fl = fcntl(fd, F_GETFL);
    if (fl != -1)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

int Close(int fd)
{
    return close(fd);
}

int Dup(int fd)
{
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

ssize_t Read(int fd, void* buffer, size_t count)
{
    return read(fd, buffer, count);
}

ssize_t Write(int fd, const void* buffer, size_t count)
{
    return write(fd, buffer, count);
}

ssize_t ReadAt(int fd, void* buffer, size_t count, uint64_t offset)
{
    return pread(fd, buffer, count, off_t(offset));
}

ssize_t WriteAt(int fd, const void* buffer, size_t count, uint64_t offset)
{
    return pwrite(fd, buffer, count, off_t(offset));
}

int Truncate(int fd, uint64_t size)
{
    return ftruncate(fd, off_t(size));
}

void ReadsInOrder(int fd)
{
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int Fstat(int fd, FileStat& st)
{
    return fstat(fd, &st);
}

int Stat(const std::string& path, FileStat& st)
{
    return stat(path.c_str(), &st);
}

int Lstat(const std::string& path, FileStat& st)
{
    return lstat(path.c_str(), &st);
}

int SyncFile(int fd)
{
    return fsync(fd);
}

int SyncData(int fd)
{
    return fdatasync(fd);
}

int SyncFileSystem(int fd)
{
    return syncfs(fd);
}

int WaitWritten(int fd)
{
    return sync_file_range(fd, 0, 0,
                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

bool SyncFileSystemCommits(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3 and ext4 share it; ext2 has no journal but
                     // its syncfs still writes every inode before returning
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0xF2F52010: // F2FS
        return true;
    default:
        return false;
    }
}

void StartWriteback(int fd, uint64_t from, uint64_t length)
{
    sync_file_range(fd, off_t(from), off_t(length), SYNC_FILE_RANGE_WRITE);
}

int SyncFolder(int fd)
{
    return fsync(fd);
}

int Rename(const std::string& from, const std::string& to, bool replace)
{
    if (!replace) {
        int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // File systems without the flag: the caller's check just before has to do.
        if (rc == 0 || (errno != EINVAL && errno != ENOSYS))
            return rc;
    }
    return rename(from.c_str(), to.c_str());
}

int Unlink(const std::string& path)
{
    return unlink(path.c_str());
}

int MakeFolder(const std::string& path, unsigned permissions)
{
    return mkdir(path.c_str(), mode_t(permissions));
}

int RemoveFolder(const std::string& path)
{
    return rmdir(path.c_str());
}

int ReadLink(const std::string& path, std::string& target)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    std::string buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0)
        return -1;
    if (size_t(n) >= buf.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    buf.resize(size_t(n));
    target = std::move(buf);
    return 0;
}

int ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return -1;
    while (const dirent* e = readdir(d)) {
        const std::string name(e->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    return 0;
}

long NameMax(const std::string& folder)
{
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

size_t LastSeparator(const std::string& path)
{
    return path.rfind('/');
}

int Exists(const std::string& path)
{
    return access(path.c_str(), F_OK);
}

int MayCreateIn(const std::string& folder)
{
    return access(folder.c_str(), W_OK | X_OK);
}

namespace {

bool InGroup(gid_t gid)
{
    if (gid == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

} // namespace

bool MayWrite(const std::string& path, const FileStat& st)
{
    // root may write anything; the file's mode says whether it should be.
    return geteuid() == 0 ? (st.st_mode & 0222) != 0
                          : faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool OwnedByOthers(const FileStat& st)
{
    const uid_t uid = geteuid();
    return uid != 0 && (st.st_uid != uid || !InGroup(st.st_gid));
}

bool MayFollowLink(const FileStat& link, const FileStat& folder)
{
    const bool guarded = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !guarded || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

bool ForeignInSharedFolder(const FileStat& file, const FileStat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && file.st_uid != geteuid() &&
           file.st_uid != folder.st_uid;
}

int GiveOwner(int fd, const FileStat& old)
{
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return 0;
    return fchown(fd, old.st_uid, old.st_gid);
}

int GiveMode(int fd, const FileStat& old)
{
    return fchmod(fd, old.st_mode & 07777);
}

int CopyAccessList(int from, int to)
{
    static constexpr const char* kAccessList = "system.posix_acl_access";
    std::vector<char> value(256);
    ssize_t n;
    while ((n = fgetxattr(from, kAccessList, value.data(), value.size())) < 0 && errno == ERANGE)
        value.resize(value.size() * 4);
    // None, or a file system without them: the mode says everything.
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP ? 0 : -1;
    return fsetxattr(to, kAccessList, value.data(), size_t(n), 0);
}

void CopyUserAttributes(int from, int to)
{
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1, '\0');
    size = flistxattr(from, names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        ssize_t n = fgetxattr(from, name, nullptr, 0);
        if (n < 0)
            continue;
        value.resize(size_t(n) + 1);
        n = fgetxattr(from, name, value.data(), value.size());
        if (n >= 0)
            (void)fsetxattr(to, name, value.data(), size_t(n), 0);
    }
}

std::string ErrorText(int err)
{
    char buffer[256];
    // The GNU variant may return a static text instead of filling buffer.
    return strerror_r(err, buffer, sizeof buffer);
}

unsigned UsableProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? unsigned(n) : 1;
}

} // namespace kadrune::os
