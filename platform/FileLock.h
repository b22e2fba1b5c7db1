// SPDX-License-Identifier: MIT
// The advisory lock a job holds on a file: flock, or where the file system
// does not support it (ENOSYS, EOPNOTSUPP on some network and cluster
// mounts) an open-file-description fcntl lock, which conflicts the same way.
// When neither works the caller gets the reason; nothing runs unlocked.
#pragma once

#include <string>

namespace kadrune {

enum class LockOutcome { Locked, Busy, Unsupported, Failed };

struct LockResult {
    LockOutcome outcome = LockOutcome::Failed;
    int error = 0;       // errno of the last attempt
    std::string reason;  // for Unsupported and Failed
    explicit operator bool() const { return outcome == LockOutcome::Locked; }
};

// Locks fd without waiting. An exclusive fcntl lock needs fd open for
// writing, a shared one for reading (else Failed with EBADF).
LockResult LockFd(int fd, bool exclusive);

// Tests replace flock (and fcntl's lock call) to act as a file system without them.
using FlockFn = int (*)(int fd, int op);
using OfdLockFn = int (*)(int fd, int cmd, void* lock);
void SetLockCallsForTest(FlockFn flockFn, OfdLockFn fcntlFn);

} // namespace kadrune
