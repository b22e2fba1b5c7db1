// SPDX-License-Identifier: MIT
// The window's list and pending edits, written as a session to the user's
// state folder after every change, so that a crash or a kill loses nothing.
// Each running window has its own file and holds a lock beside it while it
// lives; a file whose lock is free was left by a window that never ended
// cleanly, and the next start offers to restore it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "view/SessionList.h"

namespace kadrune {

class CAutosave {
public:
    // folder: created when missing.
    explicit CAutosave(std::string folder);
    // Waits for the write under way; the file stays (Remove is a clean end).
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    // The list as it is now; written on the worker, the newest one only.
    // No rows: nothing to restore, the file goes.
    void Schedule(std::vector<SessionRow> rows, std::shared_ptr<CIdentityCache> cache);
    // Returns once everything scheduled so far is on disk.
    void Flush();
    // A clean end: the file and its lock go.
    void Remove();
    const std::string& Path() const { return m_path; }
    // Why the last write failed; empty when it did not.
    std::string LastError();

    // $XDG_STATE_HOME/kadrune, or ~/.local/state/kadrune.
    static std::string DefaultFolder();
    // Sessions in folder left by windows that are gone, newest first.
    static std::vector<std::string> Orphans(const std::string& folder);
    // Removes an orphan and its lock.
    static void RemoveOrphan(const std::string& path);

private:
    void Run();

    std::string m_folder, m_path, m_lockPath;
    int m_lockFd = -1;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    struct Job {
        std::vector<SessionRow> rows;
        std::shared_ptr<CIdentityCache> cache;
    };
    std::optional<Job> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    std::string m_error;
    std::thread m_worker;
};

} // namespace kadrune
