// SPDX-License-Identifier: MIT
#include "OutputFile.h"

#include "platform/FileLock.h"

#include "platform/Os.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kadrune {

int CFileSystemOps::SyncFile(int fd)
{
    return os::SyncFile(fd);
}

int CFileSystemOps::SyncFileSystem(int fd)
{
    return os::SyncFileSystem(fd);
}

int CFileSystemOps::WaitWritten(int fd)
{
    return os::WaitWritten(fd);
}

bool CFileSystemOps::SyncFileSystemCommits(int fd)
{
    return os::SyncFileSystemCommits(fd);
}

int CFileSystemOps::Rename(const std::string& from, const std::string& to, RenameMode mode)
{
    return os::Rename(from, to, mode == RenameMode::Replace);
}

int CFileSystemOps::SyncFolder(int fd)
{
    return os::SyncFolder(fd);
}

namespace {

CFileSystemOps g_systemOps;
CFileSystemOps* g_ops = &g_systemOps;

// Closes fd; a failure of the step before it keeps its errno.
int CloseKeepingErrno(int fd, int rc)
{
    int saved = errno;
    if (os::Close(fd) != 0 && rc == 0)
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

bool RemoveStale(const std::string& path)
{
    if (os::Unlink(path) == 0 || errno == ENOENT)
        return true;
    if (errno == EISDIR || errno == EPERM || errno == EACCES)
        return os::RemoveFolder(path) == 0;
    return false;
}

int SyncFolder(const std::string& folder)
{
    int fd = os::Open(folder, os::kFolder);
    if (fd < 0)
        return -1;
    int rc = g_ops->SyncFolder(fd) == 0 ? 0 : -1;
    return CloseKeepingErrno(fd, rc);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    std::filesystem::path pa = std::filesystem::absolute(os::FsPath(a), ec).lexically_normal();
    std::filesystem::path pb = std::filesystem::absolute(os::FsPath(b), ec).lexically_normal();
    if (!ec && pa == pb)
        return true;
    if (a == b)
        return true;
    os::FileStat sa, sb;
    return os::Stat(a, sa) == 0 && os::Stat(b, sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string TempNameFor(const std::string& target, bool dollarSuffix, unsigned attempt)
{
    const size_t slash = os::LastSeparator(target);
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Asked once per folder in a row: a batch's files mostly share one.
    thread_local std::string lastFolder;
    thread_local long lastLimit = 0;
    const std::string folder = FolderOf(target);
    if (folder != lastFolder || lastLimit == 0) {
        lastLimit = os::NameMax(folder);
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
    os::FileStat st = m_named;
    if (!m_haveNamed && os::Lstat(m_target, st) != 0) {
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
    os::FileStat st;
    return m_lock.Held() && os::Fstat(fd, st) == 0 && st.st_dev == m_lock.Identity().st_dev &&
           st.st_ino == m_lock.Identity().st_ino;
}

namespace {

// What stands under a temporary name and no job holds: anything but a
// regular file, or a regular file no job locks (left by a job that died).
bool IsStaleTemp(const std::string& path)
{
    os::FileStat named;
    if (os::Lstat(path, named) == 0 && !os::IsRegular(named))
        return true;
    int fd = os::Open(path, os::kRead | os::kNoFollow);
    if (fd < 0)
        return false;
    os::FileStat st;
    bool stale = os::Fstat(fd, st) == 0 && os::IsRegular(st) && LockFd(fd, true).outcome == LockOutcome::Locked;
    os::Close(fd);
    return stale;
}

} // namespace

void RemoveStaleTemp(const std::string& target)
{
    const std::string name = TempNameFor(target, true, 0);
    os::FileStat st;
    if (os::Lstat(name, st) == 0 && os::IsRegular(st) && IsStaleTemp(name))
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
            os::FileStat st;
            if (os::Lstat(name, st) == 0 && os::IsRegular(st) && st.st_size == 0)
                os::Unlink(name);
            return true;
        }
        // The descriptor that wrote the file seals it; a lock on it tells
        // other jobs that it is not stale.
        m_fd = os::Dup(out.File()->Fd());
        if (m_fd < 0 || os::Fstat(m_fd, m_tempId) != 0 || !LockFd(m_fd, true)) {
            *failed = Result::Errno(Status::WriteFailed);
            out.Abandon();
            os::Unlink(name);
            if (m_fd >= 0)
                os::Close(m_fd);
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
    os::FileStat st;
    if (os::Lstat(m_temp, st) == 0 && st.st_dev == m_tempId.st_dev &&
        st.st_ino == m_tempId.st_ino)
        os::Unlink(m_temp);
    os::Close(m_fd);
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
        os::FileStat st;
        if (os::Lstat(m_target, st) == 0)
            return Result::Fail(Status::Changed, Fault::Changed, m_target);
    }
    return Result::Success();
}

namespace {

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
    const os::FileStat& old = m_lock.Identity();
    // The owner goes first, as a change of owner clears set-id bits.
    if (os::GiveOwner(m_fd, old) != 0)
        return Result::Fail(Status::NotReplaceable, Fault::Owner, m_target);
    if (os::GiveMode(m_fd, old) != 0)
        return Result::Errno(Status::WriteFailed);
    // The access list goes with the mode: its entries, and the mask the
    // group bits stand for.
    if (os::CopyAccessList(m_lock.Fd(), m_fd) != 0)
        return Result::Errno(Status::WriteFailed);
    os::CopyUserAttributes(m_lock.Fd(), m_fd);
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
        os::FileStat st;
        if (os::Lstat(m_temp, st) != 0 || st.st_dev != m_tempId.st_dev ||
            st.st_ino != m_tempId.st_ino)
            r = Result::Fail(Status::Changed, "the temporary file was replaced").About(m_temp);
    }
    if (r) {
        // Onto a name where nothing stood when the job began, nothing may be
        // replaced.
        const RenameMode mode = m_lock.Held() ? RenameMode::Replace : RenameMode::NoReplace;
        // Where no open file can be replaced, the lock goes just before: a
        // job that takes the file in between makes the rename fail.
        if (!os::kReplacesOpenFiles)
            m_lock.Release();
        const int rc = g_ops->Rename(m_temp, m_target, mode);
        const int err = errno;
        if (rc != 0)
            r = err == EEXIST ? Result::Fail(Status::Changed, Fault::Changed, m_target)
                              : Result::Errno(Status::WriteFailed, err);
    }
    if (!r) {
        Abandon();
        return r;
    }
    os::Close(m_fd);
    m_fd = -1;
    m_renamed = true;
    if (syncFolder && SyncFolder(FolderOf(m_target)) != 0)
        return Result::Errno(Status::WriteFailed);
    return Result::Success();
}

} // namespace kadrune
