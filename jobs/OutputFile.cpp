// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "platform/FileLock.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace kadrune {

int CFileSystemOps::SyncFile(int fd)
{
    return fsync(fd);
}

int CFileSystemOps::SyncFileSystem(int fd)
{
    return syncfs(fd);
}

int CFileSystemOps::WaitWritten(int fd)
{
    return sync_file_range(fd, 0, 0,
                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

bool CFileSystemOps::SyncFileSystemCommits(int fd)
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

int CFileSystemOps::Rename(const std::string& from, const std::string& to, RenameMode mode)
{
    if (mode == RenameMode::NoReplace) {
        int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // File systems without the flag: the check just before has to do.
        if (rc == 0 || (errno != EINVAL && errno != ENOSYS))
            return rc;
    }
    return rename(from.c_str(), to.c_str());
}

int CFileSystemOps::SyncFolder(int fd)
{
    return fsync(fd);
}

namespace {

CFileSystemOps g_systemOps;
CFileSystemOps* g_ops = &g_systemOps;

// Closes fd; a failure of the step before it keeps its errno.
int CloseKeepingErrno(int fd, int rc)
{
    int saved = errno;
    if (close(fd) != 0 && rc == 0)
        return -1;
    errno = saved;
    return rc;
}

} // namespace

CFileSystemOps& FileSystemOps()
{
    return *g_ops;
}

void SetFileSystemOps(CFileSystemOps* ops)
{
    g_ops = ops ? ops : &g_systemOps;
}

namespace {

// One link followed; p itself when it is no link or cannot be read.
std::string ResolveLinks1(const std::string& p)
{
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return p;
    std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size())
        return p;
    target.resize(size_t(n));
    if (!target.empty() && target[0] == '/')
        return target;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? target : p.substr(0, slash + 1) + target;
}

} // namespace

std::string ResolveLinks(const std::string& path)
{
    std::string p = path;
    // The kernel's own limit on links in a row.
    for (int hops = 0; hops < 40; ++hops) {
        const std::string next = ResolveLinks1(p);
        if (next == p)
            return p;
        p = next;
    }
    return p;
}

bool MayFollowLink(const struct stat& link, const struct stat& folder)
{
    const bool guarded = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !guarded || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

Result ResolveLinksSafely(const std::string& path, std::string& resolved, struct stat* named)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st, dir;
        const bool found = lstat(p.c_str(), &st) == 0;
        if (!found || !S_ISLNK(st.st_mode)) {
            resolved = p;
            if (named && found)
                *named = st;
            else if (named)
                named->st_ino = 0;
            return Result::Success();
        }
        if (stat(FolderOf(p).c_str(), &dir) == 0 && !MayFollowLink(st, dir))
            return Result::Fail(Status::NotReplaceable, "a link of another user in a sticky, world-writable folder").About(p);
        const std::string next = ResolveLinks1(p);
        if (next == p)
            break;
        p = next;
    }
    resolved = p;
    return Result::Errno(Status::NotReplaceable, ELOOP, Op::Open, path);
}

Result RefuseLinkEntry(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return Result::Fail(Status::NotReplaceable, "a symbolic link, which would write outside the output folder").About(path);
    return Result::Success();
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool RemoveStale(const std::string& path)
{
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    if (errno == EISDIR || errno == EPERM)
        return rmdir(path.c_str()) == 0;
    return false;
}

int SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = g_ops->SyncFolder(fd) == 0 ? 0 : -1;
    return CloseKeepingErrno(fd, rc);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    std::filesystem::path pa = std::filesystem::absolute(a, ec).lexically_normal();
    std::filesystem::path pb = std::filesystem::absolute(b, ec).lexically_normal();
    if (!ec && pa == pb)
        return true;
    if (a == b)
        return true;
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string TempNameFor(const std::string& target, bool dollarSuffix, unsigned attempt)
{
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Asked once per folder in a row: a batch's files mostly share one.
    thread_local std::string lastFolder;
    thread_local long lastLimit = 0;
    const std::string folder = FolderOf(target);
    if (folder != lastFolder || lastLimit == 0) {
        lastLimit = pathconf(folder.c_str(), _PC_NAME_MAX);
        lastFolder = folder;
    }
    long limit = lastLimit;
    if (limit <= 0)
        limit = 255;
    if (dollarSuffix && attempt == 0 && name.size() + 4 <= size_t(limit))
        return target + ".$$$";
    // Derived from the name, so that the next job on this target finds what
    // a job that died left there (FNV-1a of the name, then the attempt).
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : name + "/" + std::to_string(attempt))
        h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.$$$", static_cast<unsigned long long>(h));
    // "." + cut + suffix fits; the cut never ends inside a UTF-8 character.
    size_t keep = std::min(name.size(), size_t(limit) - 1 - std::strlen(suffix));
    while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80)
        --keep;
    return prefix + "." + name.substr(0, keep) + suffix;
}

CAtomicOutput::CAtomicOutput(const std::string& outPath)
{
    m_named.st_ino = 0;
    m_resolved = ResolveLinksSafely(outPath, m_target, &m_named);
    m_haveNamed = m_resolved.Ok() && m_named.st_ino != 0;
}

CAtomicOutput::~CAtomicOutput()
{
    Abandon();
}

Result CAtomicOutput::Begin(bool inPlace)
{
    if (!m_resolved)
        return m_resolved;
    // The constructor's look at the name serves once; the identity is
    // checked again on the file locked anyway.
    struct stat st = m_named;
    if (!m_haveNamed && lstat(m_target.c_str(), &st) != 0) {
        if (errno == ENOENT && !inPlace)
            return Result::Success();
        return Result::Errno(inPlace ? Status::OpenFailed : Status::WriteFailed);
    }
    m_haveNamed = false;
    Result r = CheckReplaceable(m_target, st);
    if (r)
        r = m_lock.Lock(m_target, true, &st);
    // Checked again on the file locked: it may have been replaced meanwhile.
    if (r)
        r = CheckReplaceable(m_target, m_lock.Identity());
    return r;
}

bool CAtomicOutput::HoldsFile(int fd) const
{
    struct stat st;
    return m_lock.Held() && fstat(fd, &st) == 0 && st.st_dev == m_lock.Identity().st_dev &&
           st.st_ino == m_lock.Identity().st_ino;
}

namespace {

// What stands under a temporary name and no job holds: anything but a
// regular file, or a regular file no job locks (left by a job that died).
bool IsStaleTemp(const std::string& path)
{
    struct stat named;
    if (lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        return true;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockFd(fd, true).outcome == LockOutcome::Locked;
    close(fd);
    return stale;
}

} // namespace

void RemoveStaleTemp(const std::string& target)
{
    const std::string name = TempNameFor(target, true, 0);
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsStaleTemp(name))
        RemoveStale(name);
}

Result CAtomicOutput::Create(CWaveWriter& out, bool dollarSuffix, unsigned permissions,
                             uint64_t expectedData)
{
    Abandon();
    m_synced = false;
    // true: created, or failed for another reason than the name being taken
    // (then *failed says why).
    auto tryCreate = [&](const std::string& name, Result* failed) {
        m_temp = name;
        if (Result r = out.CreateOutput(name, CRiffFile::CreateMode::Exclusive, expectedData, permissions); !r) {
            if (r.op == Op::Open && r.IsErrno(EEXIST))
                return false;
            *failed = r;
            // The header's write may have failed on a file already created.
            struct stat st;
            if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
                unlink(name.c_str());
            return true;
        }
        // The descriptor that wrote the file seals it; a lock on it tells
        // other jobs that it is not stale.
        m_fd = fcntl(out.File()->Fd(), F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0 || fstat(m_fd, &m_tempId) != 0 || !LockFd(m_fd, true)) {
            *failed = Result::Errno(Status::WriteFailed);
            out.Abandon();
            unlink(name.c_str());
            if (m_fd >= 0)
                close(m_fd);
            m_fd = -1;
        }
        return true;
    };
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        const std::string name = TempNameFor(m_target, dollarSuffix, attempt);
        Result failed;
        if (tryCreate(name, &failed))
            return failed;
        // What a job that died left there goes; a name some job holds is
        // left to it.
        if (IsStaleTemp(name)) {
            RemoveStale(name);
            if (tryCreate(name, &failed))
                return failed;
        }
    }
    return Result::Fail(Status::WriteFailed, "no free temporary name").About(m_target);
}

void CAtomicOutput::Abandon()
{
    if (m_fd < 0)
        return;
    // Only the file written goes: the name may stand for another one now.
    struct stat st;
    if (lstat(m_temp.c_str(), &st) == 0 && st.st_dev == m_tempId.st_dev &&
        st.st_ino == m_tempId.st_ino)
        unlink(m_temp.c_str());
    close(m_fd);
    m_fd = -1;
    m_synced = false;
}

Result CAtomicOutput::CheckIdentities() const
{
    for (const CFileGuard* source : m_sources)
        if (!source->Unchanged())
            return Result::Fail(Status::Changed, Fault::Changed, source->Path());
    if (m_lock.Held()) {
        if (!m_lock.Unchanged())
            return Result::Fail(Status::Changed, Fault::Changed, m_target);
    } else {
        struct stat st;
        if (lstat(m_target.c_str(), &st) == 0)
            return Result::Fail(Status::Changed, Fault::Changed, m_target);
    }
    return Result::Success();
}

namespace {

// The user's own attributes (tags, origins) belong to the content.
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

constexpr const char* kAccessList = "system.posix_acl_access";

Result CopyAccessList(int from, int to)
{
    std::vector<char> value(256);
    ssize_t n;
    while ((n = fgetxattr(from, kAccessList, value.data(), value.size())) < 0 && errno == ERANGE)
        value.resize(value.size() * 4);
    // None, or a file system without them: the mode says everything.
    if (n < 0)
        return errno == ENODATA || errno == ENOTSUP ? Result::Success() : Result::Errno(Status::WriteFailed);
    if (fsetxattr(to, kAccessList, value.data(), size_t(n), 0) != 0)
        return Result::Errno(Status::WriteFailed);
    return Result::Success();
}

} // namespace

Result CAtomicOutput::Synced(int (CFileSystemOps::*sync)(int))
{
    if (m_fd < 0)
        return Result::Fail(Status::WriteFailed, "no output was written");
    if (!m_synced && (g_ops->*sync)(m_fd) != 0)
        return Result::Errno(Status::WriteFailed);
    m_synced = true;
    return Result::Success();
}

Result CAtomicOutput::SyncData()
{
    return Synced(&CFileSystemOps::SyncFile);
}

bool CAtomicOutput::SyncFileSystem()
{
    return m_fd >= 0 && g_ops->SyncFileSystem(m_fd) == 0;
}

bool CAtomicOutput::FileSystemCommits() const
{
    return m_fd >= 0 && g_ops->SyncFileSystemCommits(m_fd);
}

Result CAtomicOutput::SyncedWithFileSystem()
{
    return Synced(&CFileSystemOps::WaitWritten);
}

Result CAtomicOutput::Seal()
{
    Result synced = SyncData();
    if (!synced)
        return synced;
    if (!m_lock.Held())
        return Result::Success();
    const struct stat& old = m_lock.Identity();
    // Only root can give a file away; a failure there is not an error of the
    // save. The owner goes first, as a change of owner clears set-id bits.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(m_fd, old.st_uid, old.st_gid) != 0)
        return Result::Fail(Status::NotReplaceable, Fault::Owner, m_target);
    if (fchmod(m_fd, old.st_mode & 07777) != 0)
        return Result::Errno(Status::WriteFailed);
    // The access list goes with the mode: its entries, and the mask the
    // group bits stand for.
    if (Result acl = CopyAccessList(m_lock.Fd(), m_fd); !acl)
        return acl;
    CopyUserAttributes(m_lock.Fd(), m_fd);
    return Result::Success();
}

Result CAtomicOutput::Commit(bool syncFolder)
{
    if (m_fd < 0)
        return Result::Fail(Status::WriteFailed, "no output was written");
    Result r = CheckIdentities();
    if (r)
        r = Seal();
    if (r) {
        struct stat st;
        if (lstat(m_temp.c_str(), &st) != 0 || st.st_dev != m_tempId.st_dev ||
            st.st_ino != m_tempId.st_ino)
            r = Result::Fail(Status::Changed, "the temporary file was replaced").About(m_temp);
    }
    if (r) {
        // Onto a name where nothing stood when the job began, nothing may be
        // replaced.
        const int rc = g_ops->Rename(m_temp, m_target,
                                     m_lock.Held() ? RenameMode::Replace : RenameMode::NoReplace);
        const int err = errno;
        if (rc != 0)
            r = err == EEXIST ? Result::Fail(Status::Changed, Fault::Changed, m_target)
                              : Result::Errno(Status::WriteFailed, err);
    }
    if (!r) {
        Abandon();
        return r;
    }
    close(m_fd);
    m_fd = -1;
    m_renamed = true;
    if (syncFolder && SyncFolder(FolderOf(m_target)) != 0)
        return Result::Errno(Status::WriteFailed);
    return Result::Success();
}

} // namespace kadrune
