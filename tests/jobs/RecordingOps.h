// SPDX-License-Identifier: MIT
// The file system seam of the jobs, recording what a job asks of it (and
// failing a step on demand), for the tests of the order of the flushes.
#pragma once

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "jobs/OutputFile.h"

namespace kadrune::test {

// What happened, by inode, so that the file synced can be matched to the one
// renamed.
struct Event {
    enum Kind { SyncFile, Rename, SyncFolder, SyncFileSystem, WaitWritten } kind;
    ino_t ino;       // the file or folder synced; the file renamed
    std::string to;  // where a rename went

    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    const char* names[] = {"SyncFile", "Rename", "SyncFolder", "SyncFileSystem", "WaitWritten"};
    return os << names[e.kind] << "(" << e.ino << (e.to.empty() ? "" : " -> " + e.to) << ")";
}

inline ino_t InodeOf(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

inline ino_t InodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class RecordingOps : public CFileSystemOps {
public:
    int SyncFile(int fd) override
    {
        events.push_back({Event::SyncFile, InodeOf(fd), {}});
        return Fail(Event::SyncFile) ? -1 : CFileSystemOps::SyncFile(fd);
    }
    int SyncFileSystem(int fd) override
    {
        events.push_back({Event::SyncFileSystem, InodeOf(fd), {}});
        return Fail(Event::SyncFileSystem) ? -1 : CFileSystemOps::SyncFileSystem(fd);
    }
    int WaitWritten(int fd) override
    {
        events.push_back({Event::WaitWritten, InodeOf(fd), {}});
        return Fail(Event::WaitWritten) ? -1 : CFileSystemOps::WaitWritten(fd);
    }
    bool SyncFileSystemCommits(int fd) override
    {
        return commits ? *commits : CFileSystemOps::SyncFileSystemCommits(fd);
    }
    int Rename(const std::string& from, const std::string& to, RenameMode mode) override
    {
        events.push_back({Event::Rename, InodeOf(from), to});
        modes.push_back(mode);
        return Fail(Event::Rename) ? -1 : CFileSystemOps::Rename(from, to, mode);
    }
    int SyncFolder(int fd) override
    {
        events.push_back({Event::SyncFolder, InodeOf(fd), {}});
        return Fail(Event::SyncFolder) ? -1 : CFileSystemOps::SyncFolder(fd);
    }

    std::vector<Event> events;
    std::vector<RenameMode> modes; // one a rename
    int failAt = -1; // the step that fails, with EIO
    // Whether the file system's syncfs is taken to commit every file; unset:
    // what the temporary folder's file system says.
    std::optional<bool> commits;

private:
    bool Fail(Event::Kind kind)
    {
        if (failAt != int(kind))
            return false;
        errno = EIO;
        return true;
    }
};

} // namespace kadrune::test
