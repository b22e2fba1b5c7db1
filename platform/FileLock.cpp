// SPDX-License-Identifier: MIT
#include "FileLock.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <ctime>
#include <unistd.h>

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

namespace {

std::string ReadSmall(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Mount options hold "a,b=c"; whether one is present (with any value).
bool HasOption(std::string_view options, std::string_view name, std::string_view* value = nullptr)
{
    while (!options.empty()) {
        const size_t comma = options.find(',');
        std::string_view opt = options.substr(0, comma);
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        const size_t eq = opt.find('=');
        if (opt.substr(0, eq) == name) {
            if (value)
                *value = eq == std::string_view::npos ? std::string_view() : opt.substr(eq + 1);
            return true;
        }
    }
    return false;
}

std::string Field(std::string_view line, size_t n)
{
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        start = line.find(' ', start);
        if (start == std::string_view::npos)
            return {};
        ++start;
    }
    return std::string(line.substr(start, line.find(' ', start) - start));
}

// The process's start, in clock ticks since the boot (field 22 of stat).
std::string StartTicks(const std::string& pid)
{
    const std::string stat = ReadSmall(("/proc/" + pid + "/stat").c_str());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    return field;
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string HostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

} // namespace

bool LocksExcludeOthersIn(std::string_view mountinfo, unsigned major, unsigned minor, std::string* reason)
{
    const std::string dev = std::to_string(major) + ":" + std::to_string(minor);
    bool excludes = true;
    while (!mountinfo.empty()) {
        const size_t nl = mountinfo.find('\n');
        const std::string_view line = mountinfo.substr(0, nl);
        mountinfo = nl == std::string_view::npos ? std::string_view() : mountinfo.substr(nl + 1);
        if (Field(line, 2) != dev)
            continue;
        // After the optional fields, " - " then the type, the source and
        // the super block's options.
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos)
            continue;
        const std::string_view tail = line.substr(dash + 3);
        const std::string type = Field(tail, 0);
        const std::string options = Field(line, 5) + "," + Field(tail, 2);
        std::string_view local;
        std::string why;
        if (type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0)
            why = type + ": each FUSE mount keeps its locks to itself";
        else if (type.rfind("nfs", 0) == 0 && HasOption(options, "nolock"))
            why = type + " mounted with nolock: locks stay on this client";
        else if (type.rfind("nfs", 0) == 0 && HasOption(options, "local_lock", &local) && local != "none")
            why = type + " mounted with local_lock=" + std::string(local) + ": locks stay on this client";
        if (!why.empty()) {
            excludes = false;
            if (reason)
                *reason = why;
        }
    }
    return excludes;
}

bool LocksExcludeOthers(uint64_t device, std::string* reason)
{
    // Mounts seldom change under a run: the table is read once a device.
    static std::mutex mutex;
    static std::map<uint64_t, std::pair<bool, std::string>> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(device);
    if (it == known.end()) {
        std::string why;
        const std::string table = ReadSmall("/proc/self/mountinfo");
        const bool excludes = LocksExcludeOthersIn(table, major(dev_t(device)), minor(dev_t(device)), &why);
        it = known.emplace(device, std::make_pair(excludes, why)).first;
    }
    if (reason)
        *reason = it->second.second;
    return it->second.first;
}

std::string CClaim::Holder()
{
    static const std::string holder = [] {
        const std::string pid = std::to_string(getpid());
        return "host " + HostName() + "\nboot " + Trimmed(ReadSmall("/proc/sys/kernel/random/boot_id")) +
               "\npid " + pid + "\nstart " + StartTicks(pid) + "\n";
    }();
    return holder;
}

bool CClaim::IsStale(const std::string& text)
{
    std::istringstream in(text);
    std::string line, host, boot, pid, start;
    while (std::getline(in, line)) {
        const size_t sp = line.find(' ');
        const std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key == "host")
            host = value;
        else if (key == "boot")
            boot = value;
        else if (key == "pid")
            pid = value;
        else if (key == "start")
            start = value;
    }
    if (host != HostName() || pid.empty())
        return false;
    if (boot != Trimmed(ReadSmall("/proc/sys/kernel/random/boot_id")))
        return true;
    const long n = std::strtol(pid.c_str(), nullptr, 10);
    if (n <= 0 || (kill(pid_t(n), 0) != 0 && errno == ESRCH))
        return true;
    return StartTicks(pid) != start;
}

CClaim::~CClaim()
{
    Release();
}

LockResult CClaim::Take(const std::string& path)
{
    LockResult r;
    m_name = NameFor(path);
    const std::string text = "kadrune-claim 1\n" + Holder();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (write(fd, text.data(), text.size()) != ssize_t(text.size()) || fsync(fd) != 0) {
                r.error = errno;
                r.reason = "the claim " + m_name + " cannot be written: " + std::strerror(errno);
                close(fd);
                unlink(m_name.c_str());
                return r;
            }
            m_fd = fd;
            r.outcome = LockOutcome::Locked;
            return r;
        }
        if (errno != EEXIST) {
            r.error = errno;
            r.reason = "the claim " + m_name + " cannot be made: " + std::strerror(errno);
            return r;
        }
        std::ifstream in(m_name);
        std::stringstream held;
        held << in.rdbuf();
        // A claim without its text: its job died between the create and the
        // write, unless that is happening now (a few seconds at the most).
        struct stat cst;
        const bool incomplete = held.str().find("\nstart ") == std::string::npos &&
                                lstat(m_name.c_str(), &cst) == 0 && cst.st_mtime + 10 < time(nullptr);
        if (!incomplete && !IsStale(held.str())) {
            r.outcome = LockOutcome::Busy;
            r.error = EEXIST;
            std::string who = held.str().substr(std::min<size_t>(held.str().find('\n') + 1, held.str().size()));
            for (char& c : who)
                c = c == '\n' ? ' ' : c;
            r.reason = "claimed by another job (" + Trimmed(who) + "); remove " + m_name + " if it is gone";
            return r;
        }
        // Moved aside first, then checked: a claim made meanwhile by a
        // live job is put back rather than removed.
        const std::string aside = m_name + ".stale." + std::to_string(getpid());
        if (rename(m_name.c_str(), aside.c_str()) != 0)
            continue;
        std::ifstream moved(aside);
        std::stringstream now;
        now << moved.rdbuf();
        if (now.str() == held.str())
            unlink(aside.c_str());
        else if (link(aside.c_str(), m_name.c_str()) == 0)
            unlink(aside.c_str());
    }
    r.outcome = LockOutcome::Busy;
    r.reason = "the claim " + m_name + " keeps changing";
    return r;
}

bool CClaim::Held() const
{
    struct stat mine, named;
    return m_fd >= 0 && fstat(m_fd, &mine) == 0 && lstat(m_name.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void CClaim::Release()
{
    if (m_fd < 0)
        return;
    if (Held())
        unlink(m_name.c_str());
    close(m_fd);
    m_fd = -1;
}

} // namespace kadrune
