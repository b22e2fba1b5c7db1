// SPDX-License-Identifier: MIT
// LockFd on Windows: LockFileEx, which conflicts per handle as flock does per
// open file description and goes with the last handle of the open. Windows
// locks are mandatory, so the lock is on one byte no file reaches: reading
// and writing the file through other handles goes on as under flock.
#include "FileLock.h"

#include "Os.h"
#include "Win32Text.h"

#include <windows.h>

#include <cerrno>
#include <io.h>

namespace kadrune {

namespace {

constexpr uint64_t kLockByte = uint64_t(1) << 62;

} // namespace

LockResult LockFd(int fd, bool exclusive)
{
    LockResult r;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        r.error = EBADF;
        r.reason = "LockFileEx: " + os::ErrorText(EBADF);
        return r;
    }
    OVERLAPPED at{};
    at.Offset = DWORD(kLockByte);
    at.OffsetHigh = DWORD(kLockByte >> 32);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &at)) {
        r.outcome = LockOutcome::Locked;
        return r;
    }
    const DWORD e = GetLastError();
    r.error = os::ErrnoFor(e);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
        r.outcome = LockOutcome::Busy;
        return r;
    }
    r.outcome = (e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION) ? LockOutcome::Unsupported
                                                                           : LockOutcome::Failed;
    r.reason = "file locking not supported here (LockFileEx: " + os::ErrorText(r.error) + ")";
    return r;
}

// Byte-range locks on Windows are kept by the file's server (the local
// file system or the SMB server) for every client, so they always exclude
// others and no claim file is needed.
bool LocksExcludeOthers(uint64_t, std::string*)
{
    return true;
}

bool LocksExcludeOthersIn(std::string_view, unsigned, unsigned, std::string*)
{
    return true;
}

// Claims are taken only where LocksExcludeOthers says no, which it never
// does here: Take refuses with that reason rather than claim anything.
CClaim::~CClaim() = default;

LockResult CClaim::Take(const std::string& path)
{
    m_name = NameFor(path);
    LockResult r;
    r.outcome = LockOutcome::Unsupported;
    r.error = ENOSYS;
    r.reason = "claim files are not used on Windows, whose locks exclude every client";
    return r;
}

bool CClaim::Held() const
{
    return false;
}

void CClaim::Release() {}

std::string CClaim::Holder()
{
    return "pid " + std::to_string(GetCurrentProcessId());
}

bool CClaim::IsStale(const std::string&)
{
    return false;
}

} // namespace kadrune
