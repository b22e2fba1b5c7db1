// SPDX-License-Identifier: MIT
#include "FileLock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace kadrune {

namespace {

int RealFlock(int fd, int op)
{
    return flock(fd, op);
}

int RealFcntl(int fd, int cmd, void* lock)
{
    return fcntl(fd, cmd, static_cast<struct flock*>(lock));
}

std::atomic<FlockFn> g_flock{&RealFlock};
std::atomic<OfdLockFn> g_fcntl{&RealFcntl};

bool NotSupported(int err)
{
    return err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == ENOLCK || err == EINVAL;
}

} // namespace

void SetLockCallsForTest(FlockFn flockFn, OfdLockFn fcntlFn)
{
    g_flock = flockFn ? flockFn : &RealFlock;
    g_fcntl = fcntlFn ? fcntlFn : &RealFcntl;
}

LockResult LockFd(int fd, bool exclusive)
{
    LockResult r;
    if (g_flock.load()(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
        r.outcome = LockOutcome::Locked;
        return r;
    }
    const int flockErr = errno;
    if (flockErr == EWOULDBLOCK) {
        r.outcome = LockOutcome::Busy;
        r.error = flockErr;
        return r;
    }
    if (!NotSupported(flockErr)) {
        r.error = flockErr;
        r.reason = std::string("flock: ") + std::strerror(flockErr);
        return r;
    }
    // Per open file description, like flock: released with the last
    // descriptor of this open, and not shared with other opens of the file.
    struct flock lk {};
    lk.l_type = short(exclusive ? F_WRLCK : F_RDLCK);
    lk.l_whence = SEEK_SET;
    if (g_fcntl.load()(fd, F_OFD_SETLK, &lk) == 0) {
        r.outcome = LockOutcome::Locked;
        return r;
    }
    const int err = errno;
    r.error = err;
    if (err == EAGAIN || err == EACCES) {
        r.outcome = LockOutcome::Busy;
        return r;
    }
    r.outcome = NotSupported(err) ? LockOutcome::Unsupported : LockOutcome::Failed;
    r.reason = std::string("file locking not supported here (flock: ") + std::strerror(flockErr) +
               "; fcntl: " + std::strerror(err) + ")";
    return r;
}

} // namespace kadrune
