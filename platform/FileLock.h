// SPDX-License-Identifier: MIT
// The advisory lock a job holds on a file: flock, or where the file system
// does not support it (ENOSYS, EOPNOTSUPP on some network and cluster
// mounts) an open-file-description fcntl lock, which conflicts the same way.
// When neither works the caller gets the reason; nothing runs unlocked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Whether a lock taken on a file of this file system excludes every other
// client: not on FUSE (each mount keeps its locks to itself) nor on NFS
// mounted with nolock or local_lock (other than none). Read from the mount
// table (/proc/self/mountinfo) for the device; true where none is found.
// reason: why not, naming the file system and its options.
bool LocksExcludeOthers(uint64_t device, std::string* reason = nullptr);
// The same from a mount table's text, for a device's major and minor numbers.
bool LocksExcludeOthersIn(std::string_view mountinfo, unsigned major, unsigned minor,
                          std::string* reason = nullptr);

// A claim on a file where locks cannot be trusted: PATH.kadrune-claim,
// created exclusively, holding this host, process, its start and the
// boot. A claim of a job that is gone (this host, another boot, or a
// process no longer there) is taken over; one of another host is refused,
// as whether its job still runs cannot be told here.
class CClaim {
public:
    CClaim() = default;
    ~CClaim(); // releases it if it is still this job's
    CClaim(const CClaim&) = delete;
    CClaim& operator=(const CClaim&) = delete;

    // Busy with the holder in reason when a live job claims it.
    LockResult Take(const std::string& path);
    // The claim file is still this job's own.
    bool Held() const;
    void Release();
    static std::string NameFor(const std::string& path) { return path + ".kadrune-claim"; }
    // This process as a claim names it (its text's second part).
    static std::string Holder();
    // Whether a claim's text names a job that is gone (this host only).
    static bool IsStale(const std::string& text);

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace kadrune
