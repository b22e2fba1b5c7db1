// SPDX-License-Identifier: MIT
#include "DoneList.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrune::cli {

CDoneList::~CDoneList()
{
    Close();
}

bool CDoneList::Open(const std::string& path)
{
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                0666);
    if (m_fd < 0)
        return false;
    struct stat st;
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(m_fd);
        m_fd = -1;
        errno = EINVAL;
        return false;
    }
    return true;
}

void CDoneList::Add(const std::string& name)
{
    if (name.find('\n') != std::string::npos)
        return;
    const std::string line = name + '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return;
    // One write a line: O_APPEND keeps lines whole.
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return;
        }
        done += size_t(n);
    }
}

bool CDoneList::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return !m_failed;
    bool ok = fdatasync(m_fd) == 0 && !m_failed;
    ok = close(m_fd) == 0 && ok;
    m_fd = -1;
    return ok;
}

} // namespace kadrune::cli
