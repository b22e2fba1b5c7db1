// SPDX-License-Identifier: MIT
#include "FileGuard.h"

#include <cerrno>
#include <cstring>

#include "platform/FileLock.h"
#include "platform/Os.h"

namespace kadrune {

std::string About(const std::string& path, const std::string& why)
{
    return path + ": " + why;
}

CFileGuard::~CFileGuard()
{
    m_claim.reset(); // before the lock goes
    if (m_fd >= 0)
        os::Close(m_fd);
}

void CFileGuard::Release()
{
    if (m_fd >= 0)
        os::Close(m_fd);
    m_fd = -1;
}

namespace {

bool SameIdentity(const os::FileStat& a, const os::FileStat& b)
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
    int fd = os::Open(path, os::kRead);
    if (fd < 0 && errno == EACCES)
        fd = os::Open(path, os::kWrite);
    return fd;
}

} // namespace

Result CFileGuard::Lock(const std::string& path, bool exclusive, const os::FileStat* given)
{
    m_path = path;
    // A job that won the file from us may have renamed a new one over the
    // name in between: then the new file is the one to lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        os::FileStat named;
        if (attempt == 0 && given)
            named = *given;
        else if (os::Stat(path, named) != 0)
            return Result::Errno(Status::OpenFailed, errno, Op::Stat, path);
        // Opening a device or a FIFO can have effects of its own.
        if (!os::IsRegular(named))
            return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
        int fd = OpenForLock(path);
        if (fd < 0)
            return Result::Errno(Status::OpenFailed, errno, Op::Open, path);
        LockResult lock = LockFd(fd, exclusive);
        if (lock.error == EBADF && lock.outcome == LockOutcome::Failed) {
            // An fcntl write lock needs a descriptor open for writing.
            const int rw = os::Open(path, os::kReadWrite);
            if (rw >= 0) {
                os::Close(fd);
                fd = rw;
                lock = LockFd(fd, exclusive);
            }
        }
        if (!lock) {
            os::Close(fd);
            if (lock.outcome == LockOutcome::Busy)
                return Result::Fail(Status::InUse, Fault::InUse, path);
            return Result::Fail(Status::OpenFailed, lock.reason).About(path).During(Op::Lock);
        }
        os::FileStat held;
        if (os::Fstat(fd, held) != 0 || os::Stat(path, named) != 0 ||
            held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
            os::Close(fd);
            continue;
        }
        if (!os::IsRegular(held)) {
            os::Close(fd);
            return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
        }
        // A lock that other clients do not see is backed by a claim; a
        // job never runs unlocked in silence.
        std::string why;
        if (exclusive && !LocksExcludeOthers(uint64_t(held.st_dev), &why)) {
            auto claim = std::make_unique<CClaim>();
            const LockResult taken = claim->Take(path);
            if (!taken) {
                os::Close(fd);
                if (taken.outcome == LockOutcome::Busy)
                    return Result::Fail(Status::InUse, taken.reason).About(path);
                return Result::Fail(Status::OpenFailed, why + "; " + taken.reason).About(path);
            }
            // Claimed, the name may have changed hands meanwhile.
            if (os::Stat(path, named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
                claim.reset();
                os::Close(fd);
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
    os::FileStat now, named;
    if (m_fd < 0 || os::Fstat(m_fd, now) != 0 || os::Stat(m_path, named) != 0)
        return false;
    if (m_claim && !m_claim->Held())
        return false;
    return SameIdentity(m_st, now) && named.st_dev == now.st_dev && named.st_ino == now.st_ino;
}

Result CheckReplaceable(const std::string& path, const os::FileStat& st)
{
    if (!os::IsRegular(st))
        return Result::Fail(Status::NotReplaceable, Fault::NotRegular, path);
    if (!os::MayWrite(path, st))
        return Result::Fail(Status::NotReplaceable, Fault::ReadOnly, path);
    if (st.st_nlink > 1)
        return Result::Fail(Status::NotReplaceable, Fault::HardLinked, path);
    // Only root can give the new file the old one's owner or a group this
    // user is not in; otherwise the file would change hands.
    if (os::OwnedByOthers(st))
        return Result::Fail(Status::NotReplaceable, Fault::Owner, path);
    return Result::Success();
}

} // namespace kadrune
