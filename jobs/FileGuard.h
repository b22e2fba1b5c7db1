// SPDX-License-Identifier: MIT
// What a job holds on the files it reads and replaces: an advisory lock for
// the whole job, so that a second Kadrune job on the same file fails at once
// instead of racing it, and the identity the file had when the job began, so
// that a file changed under the job is never overwritten.
#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/FileLock.h"
#include "platform/Result.h"

namespace kadrune {

// "path: why", the reason text of a failure about one file.
std::string About(const std::string& path, const std::string& why);

// One file locked for a job: shared for a source (several jobs may read it),
// exclusive for a file to be replaced.
class CFileGuard {
public:
    CFileGuard() = default;
    ~CFileGuard(); // the lock goes with the descriptor
    CFileGuard(const CFileGuard&) = delete;
    CFileGuard& operator=(const CFileGuard&) = delete;

    // Opens path, links followed (never a FIFO or a device), and locks it without
    // waiting. InUse when another job holds it; OpenFailed when it cannot be
    // opened. The identity is taken once the lock is held.
    // named: what a stat of path just gave, for the first try (one system
    // call less a file); the identity is taken on the locked file anyway.
    Result Lock(const std::string& path, bool exclusive, const struct stat* named = nullptr);
    bool Held() const { return m_fd >= 0; }
    // path still names the locked file, with the size, modification time and
    // change time it had when it was locked.
    bool Unchanged() const;
    const struct stat& Identity() const { return m_st; }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Where locks do not exclude other clients, the claim taken beside the
    // file for an exclusive lock (null elsewhere).
    bool Claimed() const { return m_claim != nullptr; }

private:
    std::string m_path;
    int m_fd = -1;
    struct stat m_st {};
    std::unique_ptr<CClaim> m_claim;
};

// Whether path may be replaced by this user: a regular file with no other
// hard link that this user may write (for root, one with a write bit in its
// mode). Fails with NotReplaceable and the reason.
Result CheckReplaceable(const std::string& path, const struct stat& st);


} // namespace kadrune
