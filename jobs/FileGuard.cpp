// SPDX-License-Identifier: MIT
#include "FileGuard.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileLock.h"

namespace kadrune {

std::string About(const std::string& path, const std::string& why)
{
    return path + ": " + why;
}

CFileGuard::~CFileGuard()
{
    m_claim.reset(); // before the lock goes
    if (m_fd >= 0)
        close(m_fd);
}

namespace {

bool SameIdentity(const struct stat& a, const struct stat& b)
{
    // ctime too: a chmod, or a write whose modification time was put back,
    // moves it, and nothing can set it back.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Read access is enough for a lock; a file this user may only write is
// opened for writing, which changes nothing without O_TRUNC.
int OpenForLock(const std::string& path)
{
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES)
        fd = open(path.c_str(), O_WRONLY | flags);
    return fd;
}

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

Result CFileGuard::Lock(const std::string& path, bool exclusive, const struct stat* given)
{
    m_path = path;
    // A job that won the file from us may have renamed a new one over the
    // name in between: then the new file is the one to lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat named;
        if (attempt == 0 && given)
            named = *given;
        else if (stat(path.c_str(), &named) != 0)
            return Result::Errno(Status::OpenFailed, errno, Op::Stat, path);
        // Opening a device or a FIFO can have effects of its own.
        if (!S_ISREG(named.st_mode))
            return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
        int fd = OpenForLock(path);
        if (fd < 0)
            return Result::Errno(Status::OpenFailed, errno, Op::Open, path);
        LockResult lock = LockFd(fd, exclusive);
        if (lock.error == EBADF && lock.outcome == LockOutcome::Failed) {
            // An fcntl write lock needs a descriptor open for writing.
            const int rw = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (rw >= 0) {
                close(fd);
                fd = rw;
                lock = LockFd(fd, exclusive);
            }
        }
        if (!lock) {
            close(fd);
            if (lock.outcome == LockOutcome::Busy)
                return Result::Fail(Status::InUse, Fault::InUse, path);
            return Result::Fail(Status::OpenFailed, lock.reason).About(path).During(Op::Lock);
        }
        struct stat held;
        if (fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 ||
            held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
            close(fd);
            continue;
        }
        if (!S_ISREG(held.st_mode)) {
            close(fd);
            return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
        }
        // A lock that other clients do not see is backed by a claim; a
        // job never runs unlocked in silence.
        std::string why;
        if (exclusive && !LocksExcludeOthers(uint64_t(held.st_dev), &why)) {
            auto claim = std::make_unique<CClaim>();
            const LockResult taken = claim->Take(path);
            if (!taken) {
                close(fd);
                if (taken.outcome == LockOutcome::Busy)
                    return Result::Fail(Status::InUse, taken.reason).About(path);
                return Result::Fail(Status::OpenFailed, why + "; " + taken.reason).About(path);
            }
            // Claimed, the name may have changed hands meanwhile.
            if (stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
                claim.reset();
                close(fd);
                continue;
            }
            m_claim = std::move(claim);
        }
        m_fd = fd;
        m_st = held;
        return Result::Success();
    }
    return Result::Fail(Status::Changed, Fault::Changed, path);
}

bool CFileGuard::Unchanged() const
{
    struct stat now, named;
    if (m_fd < 0 || fstat(m_fd, &now) != 0 || stat(m_path.c_str(), &named) != 0)
        return false;
    if (m_claim && !m_claim->Held())
        return false;
    return SameIdentity(m_st, now) && named.st_dev == now.st_dev && named.st_ino == now.st_ino;
}

Result CheckReplaceable(const std::string& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
    // root may write anything; the file's mode says whether it should be.
    // Asked once: the check runs twice a file in a batch.
    const uid_t uid = geteuid();
    const bool writable = uid == 0 ? (st.st_mode & 0222) != 0
                                         : faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    if (!writable)
        return Result::Fail(Status::NotReplaceable, Fault::ReadOnly, path);
    if (st.st_nlink > 1)
        return Result::Fail(Status::NotReplaceable, Fault::HardLinked, path);
    // Only root can give the new file the old one's owner or a group this
    // user is not in; otherwise the file would change hands.
    if (uid != 0 && (st.st_uid != uid || !InGroup(st.st_gid)))
        return Result::Fail(Status::NotReplaceable, Fault::Owner, path);
    return Result::Success();
}

} // namespace kadrune
