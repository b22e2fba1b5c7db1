// SPDX-License-Identifier: MIT
#include "app/Autosave.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLock.h"

namespace kadrune {

namespace {

constexpr const char* kPrefix = "autosave-";
constexpr const char* kSuffix = ".kadrune";
constexpr const char* kLockSuffix = ".lock";

std::string LockOf(const std::string& session)
{
    return session.substr(0, session.size() - std::strlen(kSuffix)) + kLockSuffix;
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string CAutosave::DefaultFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/kadrune";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/kadrune";
}

CAutosave::CAutosave(std::string folder) : m_folder(std::move(folder))
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    const std::string stem = m_folder + "/" + kPrefix + std::to_string(getpid());
    m_path = stem + kSuffix;
    m_lockPath = stem + kLockSuffix;
    // Held for the window's life: a free lock marks a file nobody ended.
    m_lockFd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd >= 0 && !LockFd(m_lockFd, true)) {
        close(m_lockFd);
        m_lockFd = -1;
    }
    m_worker = std::thread([this] { Run(); });
}

CAutosave::~CAutosave()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
    if (m_lockFd >= 0)
        close(m_lockFd);
}

void CAutosave::Schedule(std::vector<SessionRow> rows, std::shared_ptr<CIdentityCache> cache)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pending = Job{std::move(rows), std::move(cache)};
    }
    m_wake.notify_all();
}

void CAutosave::Flush()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_done.wait(hold, [this] { return !m_pending && !m_busy; });
}

std::string CAutosave::LastError()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_error;
}

void CAutosave::Remove()
{
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_pending.reset();
        m_done.wait(hold, [this] { return !m_busy; });
    }
    unlink(m_path.c_str());
    unlink(m_lockPath.c_str());
}

void CAutosave::Run()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || m_pending; });
        if (m_stop)
            break;
        Job job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        hold.unlock();
        std::string why;
        if (job.rows.empty()) {
            if (unlink(m_path.c_str()) != 0 && errno != ENOENT)
                why = m_path + ": " + std::strerror(errno);
        } else {
            session::WriteSession(m_path, SessionOfRows(job.rows, *job.cache), &why);
        }
        hold.lock();
        m_error = why;
        m_busy = false;
        m_done.notify_all();
    }
    m_busy = false;
    m_done.notify_all();
}

std::vector<std::string> CAutosave::Orphans(const std::string& folder)
{
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !EndsWith(name, kSuffix) || !entry.is_regular_file(ec))
            continue;
        const std::string path = entry.path().string();
        const int fd = open(LockOf(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        bool free = fd < 0;
        if (fd >= 0) {
            free = bool(LockFd(fd, true));
            close(fd);
        }
        if (free)
            found.emplace_back(entry.last_write_time(ec), path);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

void CAutosave::RemoveOrphan(const std::string& path)
{
    unlink(path.c_str());
    unlink(LockOf(path).c_str());
}

} // namespace kadrune
